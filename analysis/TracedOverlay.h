// The traced cells' borders drawn over the picture a page shows of a frame, recomputed from the frame's markers
// as they stand. Only the shown picture gets them: the frame's cut-outs and the report stay as drawn.
#pragma once

#include "OverlayKernels.h"

#include <QImage>
#include <QPoint>

class TBFrameBuffer;

// Apart from everything else the pages draw: the tessellation's outlines (dark grey in review, lime after a
// selection), its vertices (red), the centres (yellow, lime when added by hand), the pachymetry lines (red and
// yellow) and the side colours.
inline constexpr TRgbColour kTracedBorderColour{0, 255, 255};

// Traces frame i of the buffer over its region from its tessellation's markers with pixelToMM millimetres per
// pixel, and paints the borders DrawTracedBorders paints over `picture`, whose pixel (0, 0) is the frame's pixel
// `origin` ((0, 0) for the whole 640x480 view, the region's top-left corner for its cut-out); what falls outside
// the picture is left out. Returns false and leaves the picture as it was when the frame has no valid region or
// no tessellation, or nothing was traced.
bool DrawTracedOverlay(QImage& picture, const TBFrameBuffer& buffer, int i, double pixelToMM, QPoint origin = {},
                       TRgbColour colour = kTracedBorderColour);
