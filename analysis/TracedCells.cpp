// Cell borders traced in the picture: a valley measure from the smoothed frame's second derivatives, flooded
// from the markers in order of rising valley and distance from the marker, with a one-pixel line wherever two
// cells' floods meet.
#include "TracedCells.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// The valley measure is flooded in this many levels: fine enough that the faint borders of a dim part of the
// frame still rise above the cell bodies around them.
constexpr int kLevels = 4096;
constexpr int32_t kUnvisited = -3;

// A rectangle of pixels, columns Left..Right-1 and rows Top..Bottom-1.
struct TBox {
    int Left, Top, Right, Bottom;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};

TBox Widened(const TBox& b, int by)
{
    return {std::max(b.Left - by, 0), std::max(b.Top - by, 0), std::min(b.Right + by, kFrameWidth),
            std::min(b.Bottom + by, kFrameHeight)};
}

// The frame smoothed by a Gaussian of sigma pixels, its edges clamped, over the box only: the same values a
// smoothing of the whole frame gives there.
std::vector<float> SmoothedBox(std::span<const uint8_t> grey, const TBox& box, double sigma)
{
    const int radius = std::max(1, static_cast<int>(std::ceil(3.0 * sigma)));
    std::vector<float> kernel(2 * radius + 1);
    double sum = 0.0;
    for (int i = -radius; i <= radius; ++i)
        sum += std::exp(-0.5 * i * i / (sigma * sigma));
    for (int i = -radius; i <= radius; ++i)
        kernel[i + radius] = static_cast<float>(std::exp(-0.5 * i * i / (sigma * sigma)) / sum);

    // Rows of the box and `radius` above and below it, smoothed along the row.
    const TBox rows{box.Left, std::max(box.Top - radius, 0), box.Right, std::min(box.Bottom + radius, kFrameHeight)};
    std::vector<float> across(static_cast<std::size_t>(rows.Width()) * rows.Height());
    for (int y = rows.Top; y < rows.Bottom; ++y) {
        const uint8_t* line = grey.data() + static_cast<std::size_t>(y) * kFrameWidth;
        float* out = across.data() + static_cast<std::size_t>(y - rows.Top) * rows.Width();
        for (int x = box.Left; x < box.Right; ++x) {
            float s = 0.0f;
            if (x >= radius && x < kFrameWidth - radius) {
                const uint8_t* at = line + x - radius;
                for (int i = 0; i <= 2 * radius; ++i)
                    s += kernel[i] * at[i];
            } else {
                for (int i = -radius; i <= radius; ++i)
                    s += kernel[i + radius] * line[std::clamp(x + i, 0, kFrameWidth - 1)];
            }
            out[x - box.Left] = s;
        }
    }
    std::vector<float> smoothed(static_cast<std::size_t>(box.Width()) * box.Height());
    for (int y = box.Top; y < box.Bottom; ++y) {
        float* out = smoothed.data() + static_cast<std::size_t>(y - box.Top) * box.Width();
        std::fill(out, out + box.Width(), 0.0f);
        for (int i = -radius; i <= radius; ++i) {
            const int from = std::clamp(y + i, rows.Top, rows.Bottom - 1);
            const float* in = across.data() + static_cast<std::size_t>(from - rows.Top) * rows.Width();
            const float k = kernel[i + radius];
            for (int x = 0; x < box.Width(); ++x)
                out[x] += k * in[x];
        }
    }
    return smoothed;
}

// The valley measure of each pixel of the box, quantised to 0..kLevels-1: the larger eigenvalue of the smoothed
// frame's Hessian where it is positive (a dark line across it), plus the weighted darkness.
std::vector<uint16_t> ValleyLevels(std::span<const uint8_t> grey, const TBox& box, const TTraceParams& params)
{
    const TBox work = Widened(box, 1);
    const std::vector<float> s = SmoothedBox(grey, work, params.Sigma);
    const int ww = work.Width();
    float brightest = 0.0f;
    for (float v : s)
        brightest = std::max(brightest, v);
    std::vector<float> valley(static_cast<std::size_t>(box.Width()) * box.Height());
    float highest = 0.0f;
    for (int y = box.Top; y < box.Bottom; ++y) {
        const int r = y - work.Top;
        const int up = std::max(r - 1, 0), down = std::min(r + 1, work.Height() - 1);
        for (int x = box.Left; x < box.Right; ++x) {
            const int c = x - work.Left;
            const int left = std::max(c - 1, 0), right = std::min(c + 1, ww - 1);
            const float centre = s[r * ww + c];
            const float dxx = s[r * ww + left] - 2.0f * centre + s[r * ww + right];
            const float dyy = s[up * ww + c] - 2.0f * centre + s[down * ww + c];
            const float dxy =
                0.25f * (s[down * ww + right] - s[down * ww + left] - s[up * ww + right] + s[up * ww + left]);
            const float half = 0.5f * (dxx - dyy);
            const float largest = 0.5f * (dxx + dyy) + std::sqrt(half * half + dxy * dxy);
            const float v = std::max(largest, 0.0f) + static_cast<float>(params.DarknessWeight) * (brightest - centre);
            valley[static_cast<std::size_t>(y - box.Top) * box.Width() + (x - box.Left)] = v;
            highest = std::max(highest, v);
        }
    }
    std::vector<uint16_t> levels(valley.size(), 0);
    if (highest > 0.0f) {
        const float scale = (kLevels - 1) / highest;
        for (std::size_t p = 0; p < valley.size(); ++p)
            levels[p] = static_cast<uint16_t>(std::min(valley[p] * scale, static_cast<float>(kLevels - 1)));
    }
    return levels;
}

// A queue of (pixel, cell) entries by whole priority, first in first out within a priority. An entry of a
// priority below the one being flooded joins that one, as a plateau is flooded from its rim.
class TPriorityQueue {
public:
    struct TEntry {
        int32_t Pixel;
        int32_t Cell;
    };
    explicit TPriorityQueue(int priorities) : FBuckets(static_cast<std::size_t>(priorities)), FRead(FBuckets.size()) {}

    void Push(int priority, TEntry entry)
    {
        const int p = std::clamp(priority, FCurrent, static_cast<int>(FBuckets.size()) - 1);
        FBuckets[p].push_back(entry);
    }
    // The next entry of the lowest priority; false when the queue is empty.
    bool Pop(TEntry& entry)
    {
        while (FCurrent < static_cast<int>(FBuckets.size()) && FRead[FCurrent] == FBuckets[FCurrent].size()) {
            std::vector<TEntry>().swap(FBuckets[FCurrent]);
            ++FCurrent;
        }
        if (FCurrent == static_cast<int>(FBuckets.size()))
            return false;
        entry = FBuckets[FCurrent][FRead[FCurrent]++];
        return true;
    }

private:
    std::vector<std::vector<TEntry>> FBuckets;
    std::vector<std::size_t> FRead;
    int FCurrent = 0;
};

// Floods the box from the seeded pixels of `labels` (values above 0, the cell's marker at seedOf[cell]) in order
// of rising priority: the pixel's valley level plus `compactness` levels for each pixel of its distance from the
// marker of the cell that reaches it, so that a cell does not leak through a faint stretch of its border into its
// neighbours. A pixel reached by one cell joins it; a pixel between two or more becomes a border and floods no
// further; equal priorities go in the order they were reached.
void Flood(std::vector<int32_t>& labels, const std::vector<uint16_t>& levels, int w, int h,
           const std::vector<std::pair<int, int>>& seedOf, double compactness)
{
    // Every priority a pixel of the box can have, the farthest corner from a marker included.
    const double diagonal = std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h);
    TPriorityQueue queue(kLevels + static_cast<int>(std::ceil(compactness * diagonal)) + 1);
    const float pull = static_cast<float>(compactness);
    const auto pushAround = [&](int32_t p, int32_t cell) {
        const int x = p % w, y = p / w;
        const auto [sx, sy] = seedOf[cell];
        const int dx4[4] = {-1, 1, 0, 0}, dy4[4] = {0, 0, -1, 1};
        for (int k = 0; k < 4; ++k) {
            const int xx = x + dx4[k], yy = y + dy4[k];
            if (xx < 0 || yy < 0 || xx >= w || yy >= h)
                continue;
            const int32_t q = yy * w + xx;
            if (labels[q] != kUnvisited)
                continue;
            const float d = std::sqrt(static_cast<float>((xx - sx) * (xx - sx) + (yy - sy) * (yy - sy)));
            queue.Push(levels[q] + static_cast<int>(std::lround(pull * d)), {q, cell});
        }
    };
    for (int32_t p = 0; p < w * h; ++p)
        if (labels[p] > 0)
            pushAround(p, labels[p]);
    TPriorityQueue::TEntry entry;
    while (queue.Pop(entry)) {
        const int32_t p = entry.Pixel;
        if (labels[p] != kUnvisited)
            continue;
        const int x = p % w, y = p / w;
        bool between = false;
        if (x > 0 && labels[p - 1] > 0 && labels[p - 1] != entry.Cell)
            between = true;
        if (x < w - 1 && labels[p + 1] > 0 && labels[p + 1] != entry.Cell)
            between = true;
        if (y > 0 && labels[p - w] > 0 && labels[p - w] != entry.Cell)
            between = true;
        if (y < h - 1 && labels[p + w] > 0 && labels[p + w] != entry.Cell)
            between = true;
        labels[p] = between ? kTracedBorder : entry.Cell;
        if (!between)
            pushAround(p, entry.Cell);
    }
    // A pixel walled in by borders on every side was never reached: it is border too.
    for (int32_t& l : labels)
        if (l < 0)
            l = kTracedBorder;
}

// The distinct cells among the eight neighbours of a pixel of the box.
int CellsAround(const std::vector<int32_t>& labels, int w, int h, int x, int y, int32_t (&around)[8])
{
    int count = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int xx = x + dx, yy = y + dy;
            if ((dx == 0 && dy == 0) || xx < 0 || yy < 0 || xx >= w || yy >= h)
                continue;
            const int32_t l = labels[yy * w + xx];
            if (l > 0 && std::find(around, around + count, l) == around + count)
                around[count++] = l;
        }
    return count;
}

} // namespace

TTracedCells TraceCells(std::span<const uint8_t> grey, const TMarkerTable& markers, const TRegion& region,
                        double pixelToMM, const TTraceParams& params)
{
    if (grey.size() != static_cast<std::size_t>(kFramePixels))
        throw std::invalid_argument("TraceCells: the frame must hold 640x480 grey bytes");
    TTracedCells result;
    const TBox inside{std::clamp(std::min(region.Left, region.Right), 0, kFrameWidth),
                      std::clamp(std::min(region.Top, region.Bottom), 0, kFrameHeight),
                      std::clamp(std::max(region.Left, region.Right), 0, kFrameWidth),
                      std::clamp(std::max(region.Top, region.Bottom), 0, kFrameHeight)};
    // A kept cell needs a pixel off the region's outermost rows and columns.
    if (inside.Width() < 3 || inside.Height() < 3)
        return result;
    if (!(std::isfinite(pixelToMM) && pixelToMM > 0.0)) {
        result.Status = TTracedStatus::BadScale;
        return result;
    }

    const TBox box = Widened(inside, std::max(params.Margin, 0));
    const int w = box.Width(), h = box.Height();
    std::vector<int32_t> labels(static_cast<std::size_t>(w) * h, kUnvisited);
    const int n = std::clamp(MarkerCountOf(markers), 0, kMarkerCapacity);
    std::vector<int32_t> cellOf(n + 1, -1);
    for (int k = 1; k <= n; ++k) {
        const TCellMarker& m = markers[k];
        if (m.Col < box.Left || m.Col >= box.Right || m.Row < box.Top || m.Row >= box.Bottom)
            continue;
        int32_t& seed = labels[(m.Row - box.Top) * w + (m.Col - box.Left)];
        // A second marker on the same pixel would seed the same cell twice; the first keeps it.
        if (seed != kUnvisited)
            continue;
        seed = k;
        cellOf[k] = static_cast<int32_t>(result.Cells.size());
        TTracedCell cell;
        cell.Marker = k;
        cell.Row = m.Row;
        cell.Col = m.Col;
        result.Cells.push_back(cell);
    }
    if (result.Cells.empty()) {
        result.Status = TTracedStatus::NoMarkers;
        return result;
    }

    std::vector<std::pair<int, int>> seedOf(n + 1, {0, 0});
    for (const TTracedCell& c : result.Cells)
        seedOf[c.Marker] = {c.Col - box.Left, c.Row - box.Top};
    Flood(labels, ValleyLevels(grey, box, params), w, h, seedOf, params.Compactness);

    // Own pixels, their centre, and whether any of them lies on the traced box's outermost rows and columns,
    // where a cell may be cut short.
    std::vector<char> touchesEdge(result.Cells.size(), 0);
    std::vector<int32_t> own(result.Cells.size(), 0);
    std::vector<double> sumX(result.Cells.size(), 0.0), sumY(result.Cells.size(), 0.0);
    for (int y = 0; y < h; ++y) {
        const bool edgeRow = y == 0 || y == h - 1;
        for (int x = 0; x < w; ++x) {
            const int32_t l = labels[y * w + x];
            if (l <= 0)
                continue;
            const int c = cellOf[l];
            ++own[c];
            sumX[c] += x + box.Left;
            sumY[c] += y + box.Top;
            if (edgeRow || x == 0 || x == w - 1)
                touchesEdge[c] = 1;
        }
    }
    for (std::size_t c = 0; c < own.size(); ++c) {
        if (touchesEdge[c] || own[c] == 0)
            continue;
        const double cx = sumX[c] / own[c], cy = sumY[c] / own[c];
        if (!(cx >= inside.Left && cx < inside.Right && cy >= inside.Top && cy < inside.Bottom))
            touchesEdge[c] = 1;
    }
    for (std::size_t c = 0; c < own.size(); ++c)
        result.Cells[c].Pixels = own[c];

    // Each border pixel is shared among the distinct cells around it; one touching exactly two cells is a piece
    // of their common border.
    std::vector<uint64_t> pairs;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (labels[y * w + x] != kTracedBorder)
                continue;
            int32_t around[8];
            const int count = CellsAround(labels, w, h, x, y, around);
            for (int k = 0; k < count; ++k)
                result.Cells[cellOf[around[k]]].Pixels += 1.0 / count;
            if (count == 2) {
                const auto [a, b] = std::minmax(around[0], around[1]);
                pairs.push_back(static_cast<uint64_t>(a) << 32 | static_cast<uint32_t>(b));
            }
        }
    std::sort(pairs.begin(), pairs.end());
    for (std::size_t i = 0; i < pairs.size();) {
        std::size_t j = i;
        while (j < pairs.size() && pairs[j] == pairs[i])
            ++j;
        if (static_cast<int>(j - i) >= params.MinSharedBorder) {
            ++result.Cells[cellOf[static_cast<int32_t>(pairs[i] >> 32)]].Sides;
            ++result.Cells[cellOf[static_cast<int32_t>(pairs[i] & 0xFFFFFFFFu)]].Sides;
        }
        i = j;
    }

    // The figures of the kept cells, summed in the table's order, as the tessellation's are.
    const double side = pixelToMM * 1000.0;
    double pixelSum = 0.0, areaSum = 0.0;
    int hexagons = 0;
    TTracedFigures& f = result.Figures;
    for (std::size_t c = 0; c < result.Cells.size(); ++c) {
        TTracedCell& cell = result.Cells[c];
        cell.AreaUm2 = std::nearbyint(cell.Pixels * (side * side));
        cell.Kept = !touchesEdge[c] && cell.Pixels > 0.0;
        if (!cell.Kept)
            continue;
        ++f.CellCount;
        pixelSum += cell.Pixels;
        areaSum += cell.AreaUm2;
        hexagons += cell.Sides == 6;
    }

    result.Labels.assign(kFramePixels, kTracedOutside);
    for (int y = 0; y < h; ++y)
        std::copy_n(labels.begin() + static_cast<std::ptrdiff_t>(y) * w, w,
                    result.Labels.begin() + static_cast<std::ptrdiff_t>(y + box.Top) * kFrameWidth + box.Left);

    if (f.CellCount == 0) {
        result.Status = TTracedStatus::NoCells;
        return result;
    }
    f.MeanArea = areaSum / f.CellCount;
    double squares = 0.0;
    for (const TTracedCell& cell : result.Cells)
        if (cell.Kept)
            squares += (cell.AreaUm2 - f.MeanArea) * (cell.AreaUm2 - f.MeanArea);
    f.AreaSD = std::sqrt(squares / f.CellCount);
    f.AreaCV = f.MeanArea > 0.0 ? f.AreaSD / f.MeanArea : 0.0;
    f.HexagonalPercent = 100.0 * hexagons / f.CellCount;
    f.AnalysedArea = (pixelToMM * pixelToMM) * pixelSum;
    f.Density = f.AnalysedArea > 0.0 ? std::nearbyint(f.CellCount / f.AnalysedArea) : 0.0;
    result.Status = TTracedStatus::Traced;
    return result;
}
