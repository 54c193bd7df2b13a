// Colour frame to grey, reading the captured pixel formats in place and converting any other first.
#include "GreyConversion.h"

#include "MarkerTable.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace {

// grey of a channel sum 0..765: (s + 1) / 3 is s / 3 rounded to nearest.
constexpr std::array<uint8_t, 766> MakeTable()
{
    // The largest channel sum is 3 x 255 = 765, hence 766 entries. (s + 1) / 3 rounds: a sum of 2
    // gives 1, 4 gives 1 and 5 gives 2.
    std::array<uint8_t, 766> t{};
    for (int s = 0; s < 766; ++s)
        t[s] = static_cast<uint8_t>((s + 1) / 3);
    return t;
}
// Built at compile time, so each pixel costs a lookup rather than a division.
constexpr std::array<uint8_t, 766> kGreyOfSum = MakeTable();

} // namespace

void ImageToGrey(const QImage& image, std::span<uint8_t> grey)
{
    if (grey.size() != static_cast<std::size_t>(kFramePixels))
        throw std::invalid_argument("ImageToGrey: the grey image must hold 640x480 bytes, got " +
                                    std::to_string(grey.size()));
    // Clearing first leaves 0 where a smaller picture has no pixels, and over the whole image for
    // a null one.
    std::fill(grey.begin(), grey.end(), uint8_t{0});
    if (image.isNull())
        return;
    const QImage::Format format = image.format();
    // These two formats are read in place as 32-bit QRgb words; their alpha is not used.
    const bool packed32 = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32;
    QImage converted;
    const QImage* source = &image;
    // Every other format is converted once to RGB888, so the loop below sees three bytes per pixel
    // in R, G, B order.
    if (format != QImage::Format_RGB888 && !packed32) {
        converted = image.convertToFormat(QImage::Format_RGB888);
        source = &converted;
    }
    const int width = std::min(source->width(), kFrameWidth);
    const int height = std::min(source->height(), kFrameHeight);
    for (int y = 0; y < height; ++y) {
        uint8_t* out = grey.data() + static_cast<std::size_t>(y) * kFrameWidth;
        // Rows are fetched by constScanLine because a scan line may be padded beyond 3 x width
        // bytes.
        const uchar* line = source->constScanLine(y);
        if (packed32) {
            const auto* px = reinterpret_cast<const QRgb*>(line);
            for (int x = 0; x < width; ++x)
                out[x] = kGreyOfSum[qRed(px[x]) + qGreen(px[x]) + qBlue(px[x])];
        } else {
            for (int x = 0; x < width; ++x)
                out[x] = kGreyOfSum[line[3 * x] + line[3 * x + 1] + line[3 * x + 2]];
        }
    }
}
