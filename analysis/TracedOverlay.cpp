// The traced borders over a shown picture.
#include "TracedOverlay.h"

#include "TracedBorders.h"
#include "UBFrameBuffer.h"

#include <vector>

bool DrawTracedOverlay(QImage& picture, const TBFrameBuffer& buffer, int i, double pixelToMM, QPoint origin,
                       TRgbColour colour)
{
    // The borders are painted on a black frame first, and a painted pixel is one no longer black: the colour
    // must not be black itself.
    if (picture.isNull() || (colour.R == 0 && colour.G == 0 && colour.B == 0) || i < 0 || i >= buffer.FrameCount() ||
        !buffer.HasValidRegion(i) || !buffer.GetMatrix(i))
        return false;
    const TTracedCells traced =
        TraceCells(buffer.GreyImage(i), buffer.GetMatrix(i)->Markers(), buffer.GetRegion(i), pixelToMM);
    if (traced.Status != TTracedStatus::Traced)
        return false;
    if (picture.depth() < 32 && picture.format() != QImage::Format_RGB888)
        picture.convertTo(QImage::Format_RGB32);
    std::vector<uint8_t> mask(kRgbFrameBytes, 0);
    DrawTracedBorders(mask, traced, colour);
    const QRgb painted = qRgb(colour.R, colour.G, colour.B);
    bool drawn = false;
    for (int y = 0; y < kFrameHeight; ++y) {
        const int py = y - origin.y();
        if (py < 0 || py >= picture.height())
            continue;
        for (int x = 0; x < kFrameWidth; ++x) {
            const uint8_t* p = mask.data() + (static_cast<std::size_t>(y) * kFrameWidth + x) * 3;
            const int px = x - origin.x();
            if ((p[0] | p[1] | p[2]) == 0 || px < 0 || px >= picture.width())
                continue;
            picture.setPixel(px, py, painted);
            drawn = true;
        }
    }
    return drawn;
}
