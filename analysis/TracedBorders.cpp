// Drawing the traced cells' borders over a view.
#include "TracedBorders.h"

#include <algorithm>
#include <vector>

// Returns without drawing when the label plane is not a whole frame or the view holds fewer than
// 640x480x3 bytes. A table indexed by marker number, sized by the highest marker among the cells,
// records each cell's Kept flag. A neighbour's label counts as kept only when it lies in
// 1..highest and its cell was kept. The scan stops testing neighbours at the first kept one and
// writes R, G, B into the pixel's three bytes.
void DrawTracedBorders(std::span<uint8_t> rgb, const TTracedCells& traced, TRgbColour colour)
{
    if (traced.Labels.size() != static_cast<std::size_t>(kFramePixels) ||
        rgb.size() < static_cast<std::size_t>(kFramePixels) * 3)
        return;
    int32_t highest = 0;
    for (const TTracedCell& cell : traced.Cells)
        highest = std::max(highest, cell.Marker);
    std::vector<char> kept(highest + 1, 0);
    for (const TTracedCell& cell : traced.Cells)
        kept[cell.Marker] = cell.Kept;
    const auto isKept = [&](int32_t label) { return label > 0 && label <= highest && kept[label]; };
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            if (traced.Labels[y * kFrameWidth + x] != kTracedBorder)
                continue;
            bool touches = false;
            for (int dy = -1; dy <= 1 && !touches; ++dy)
                for (int dx = -1; dx <= 1 && !touches; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    touches = xx >= 0 && yy >= 0 && xx < kFrameWidth && yy < kFrameHeight &&
                              isKept(traced.Labels[yy * kFrameWidth + xx]);
                }
            if (!touches)
                continue;
            uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * kFrameWidth + x) * 3;
            p[0] = colour.R, p[1] = colour.G, p[2] = colour.B;
        }
}
