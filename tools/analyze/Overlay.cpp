// Drawing an analysis over its frame for polycyte-analyze.
#include "Overlay.h"

#include "VoronoiDistMatrix.h"

// Returns an RGB888 copy of the frame, or that copy unchanged when there is no matrix. Otherwise
// each pixel inside both kFrameWidth by kFrameHeight and the picture is read from the edge map:
// outline pixels turn green and vertex pixels turn red. Then each marker from 1 to MarkerCount
// whose cell area is nonzero gets a yellow five-pixel plus at its Col and Row, clipped to the
// picture.
QImage DrawAnalysisOverlay(const QImage& frame, const TDistMatrix* matrix)
{
    QImage out = frame.convertToFormat(QImage::Format_RGB888);
    if (!matrix)
        return out;
    const auto edges = matrix->EdgeMap();
    for (int y = 0; y < kFrameHeight && y < out.height(); ++y)
        for (int x = 0; x < kFrameWidth && x < out.width(); ++x) {
            const int32_t e = edges[static_cast<std::size_t>(y) * kFrameWidth + x];
            if (e == kEdgeOutline)
                out.setPixel(x, y, qRgb(0, 255, 0));
            else if (e == kEdgeVertex)
                out.setPixel(x, y, qRgb(255, 0, 0));
        }
    const TCellTable& cells = matrix->Cells();
    const QRect bounds = out.rect();
    for (int k = 1; k <= matrix->MarkerCount(); ++k) {
        const TCellEntry& c = cells[k];
        if (c.Area == 0)
            continue;
        for (const QPoint d : {QPoint(0, 0), QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)}) {
            const QPoint p = QPoint(c.Col, c.Row) + d;
            if (bounds.contains(p))
                out.setPixel(p, qRgb(255, 255, 0));
        }
    }
    return out;
}
