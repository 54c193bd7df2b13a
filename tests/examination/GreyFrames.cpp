/*
 * Builds test frames: a 640x480 grey pattern whose mean and spread follow from two numbers, and a
 * synthetic endothelium frame turned into 24-bit colour.
 */
#include "GreyFrames.h"

#include "SynthEndothelium.h"

#include <algorithm>

QImage GreyFrame(int mean, int step)
{
    QImage frame(640, 480, QImage::Format_RGB888);
    for (int y = 0; y < 480; ++y) {
        uchar* line = frame.scanLine(y);
        for (int x = 0; x < 640; ++x) {
            // Of every 8 pixels one is darker by the step, one lighter, six at the mean.
            const int level = x % 8 == 0 ? mean - step : x % 8 == 1 ? mean + step : mean;
            line[3 * x] = line[3 * x + 1] = line[3 * x + 2] = static_cast<uchar>(level);
        }
    }
    return frame;
}

QImage EndotheliumFrame()
{
    const TSynthFrame synth = GenerateEndothelium(TSynthParams{});
    QImage grey(synth.Width, synth.Height, QImage::Format_Grayscale8);
    for (int y = 0; y < synth.Height; ++y)
        std::copy_n(synth.Grey.data() + static_cast<std::size_t>(y) * synth.Width, synth.Width, grey.scanLine(y));
    return grey.convertToFormat(QImage::Format_RGB888);
}
