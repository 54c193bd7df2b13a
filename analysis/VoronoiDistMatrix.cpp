// One frame's tessellation: wavefront growth of the cells, cell removal, outlines, vertices and side counts.
#include "VoronoiDistMatrix.h"

#include "PolycyteProcessing.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// W and H are the frame's columns and rows (640 by 480). Pixel (row, col) sits at index row * W +
// col in every plane, for example (2, 5) at 2 * 640 + 5 = 1285.
constexpr int W = kFrameWidth;
constexpr int H = kFrameHeight;

// Distances of a pixel no growth has reached, and of a pixel growth must never take.
constexpr int32_t kUnreached = INT32_MAX;
// A squared distance is never negative, so the test `d < dist[index]` always fails on -1 and
// growth never enters a blocked pixel, while any square beats kUnreached.
constexpr int32_t kBlocked = -1;

// Callers index the planes without further checks once this returns.
void RequireInImage(int row, int col, const char* what)
{
    if (row < 0 || row >= H || col < 0 || col >= W)
        throw std::out_of_range(std::string("TDistMatrix.") + what + ": (" + std::to_string(row) + ", " +
                                std::to_string(col) + ") lies outside the 640x480 image");
}

} // namespace

// The three triples together find any three distinct labels in the block, wherever they sit. For
// example, a=1, e=1, b=2, d=3 fails (a, e, b) and (a, e, d) and matches (a, d, b), giving {1, 3,
// 2}. A block such as 1 1 / 2 2 matches no triple and is an outline.
int32_t ClassifyBlock(int32_t a, int32_t e, int32_t b, int32_t d, std::array<int32_t, 3>& labels)
{
    if (a == e && a == b && a == d)
        return 0;
    if (a != e && a != b && e != b) {
        labels = {a, e, b};
        return kEdgeVertex;
    }
    if (a != e && a != d && e != d) {
        labels = {a, e, d};
        return kEdgeVertex;
    }
    if (a != d && a != b && d != b) {
        labels = {a, d, b};
        return kEdgeVertex;
    }
    return kEdgeOutline;
}

// FPlaneBlock holds three planes of kFramePixels values, in the order labels, edge map, distances.
// Each span is built from the end of the one before, which works only because members initialise
// in declaration order. FVertices starts with its one header entry.
TDistMatrix::TDistMatrix(const TMarkerTable& markers)
    : FMarkers(markers), FPlaneBlock(3 * sizeof(int32_t) * kFramePixels),
      FCellLabels(FPlaneBlock.As<int32_t>(), kFramePixels), FEdgeMap(FCellLabels.data() + kFramePixels, kFramePixels),
      FVertices(1, CachedMemory()), FCells(), FOriginalMarkers(markers), FFront(CachedMemory()),
      FNextFront(CachedMemory()), FDistance(FEdgeMap.data() + kFramePixels, kFramePixels), FEraseStack(CachedMemory())
{
    // Entry 0's Row holds the marker count.
    const int n = markers[0].Row;
    if (n < 0 || n > kMarkerCapacity)
        throw std::invalid_argument("TDistMatrix: marker count " + std::to_string(n) + " outside 0..15000");
    for (int k = 1; k <= n; ++k) {
        const TCellMarker& m = markers[k];
        // Every marker is checked here so that GrowCells can index the planes from marker
        // positions unchecked.
        if (m.Row < 0 || m.Row >= H || m.Col < 0 || m.Col >= W)
            throw std::invalid_argument("TDistMatrix: marker " + std::to_string(k) + " at (" + std::to_string(m.Row) +
                                        ", " + std::to_string(m.Col) + ") lies outside the 640x480 image");
    }
    // Only labels and edge map are cleared here. GrowCells fills the distance plane itself.
    ClearPlanes();
    // The extra slot is the header entry.
    FVertices.reserve(kVertexReserve + 1);
    FFront.reserve(kWavefrontReserve);
    FNextFront.reserve(kWavefrontReserve);
    FEraseStack.reserve(kFramePixels);
}

// Order matters. ClearLabelBorder runs before the first tally so the ring does not count in areas.
// RemoveLargeCells reads those areas. The second TallyCells recounts after the erasures, so
// removed cells become all-zero entries and Sides starts from zero for CountSides.
void TDistMatrix::Build()
{
    ClearPlanes();
    GrowCells();
    ClearLabelBorder();
    TallyCells();
    RemoveLargeCells(kLargeCellLimit);
    RemoveBorderCells();
    TallyCells();
    FindVertices();
    CountSides();
}

void TDistMatrix::ClearPlanes()
{
    // The distance plane is left as it is; GrowCells overwrites all of it.
    std::fill(FCellLabels.begin(), FCellLabels.end(), 0);
    std::fill(FEdgeMap.begin(), FEdgeMap.end(), 0);
}

void TDistMatrix::GrowCells()
{
    const TMarkerTable& markers = *FMarkers;
    const int n = markers[0].Row;
    int32_t* label = FCellLabels.data();
    int32_t* dist = FDistance.data();

    // Growth never steps onto the outer pixel ring (row 0 or 479, column 0 or 639) from inside, only along it
    // from a marker lying on it. Without such a marker the ring is made unreachable (a distance no square
    // beats) and the growth needs no bounds checks; with one, every step is checked.
    bool ringMarker = false;
    // One marker on the ring is enough to switch every pass to the checked version.
    for (int k = 1; k <= n; ++k)
        ringMarker |= markers[k].Row == 0 || markers[k].Row == H - 1 || markers[k].Col == 0 || markers[k].Col == W - 1;
    std::fill(dist, dist + kFramePixels, kUnreached);
    if (!ringMarker) {
        std::fill(dist, dist + W, kBlocked);
        std::fill(dist + (H - 1) * W, dist + kFramePixels, kBlocked);
        for (int y = 1; y < H - 1; ++y)
            dist[y * W] = dist[y * W + W - 1] = kBlocked;
    }

    // The lists are used as arrays with a fill count; they are sized once and only ever grow.
    std::size_t count = static_cast<std::size_t>(n);
    // Entries past `count` may hold stale data from earlier frames; only the first `count` are
    // read.
    if (FFront.size() < count)
        FFront.resize(count);
    // Markers k = 1..n are seeded at squared distance 0 with zero offsets. When two markers share
    // a pixel, the higher number keeps that pixel's label.
    for (int k = 1; k <= n; ++k) {
        const int i = markers[k].Row * W + markers[k].Col;
        label[i] = k;
        dist[i] = 0;
        FFront[k - 1] = {i, 0, 0, k};
    }
    // The loop stops after a pass that improves no pixel, so every labelled pixel then holds the
    // smallest squared distance its growth found.
    while (count > 0) {
        // Each entry adds at most four.
        if (FNextFront.size() < 4 * count)
            FNextFront.resize(4 * count);
        // The swap below makes the buffer just written the current front, and the old front
        // becomes the next output.
        const std::span<const TFrontEntry> front(FFront.data(), count);
        count = ringMarker ? GrowPass<true>(front, FNextFront.data(), label, dist)
                           : GrowPass<false>(front, FNextFront.data(), label, dist);
        std::swap(FFront, FNextFront);
    }
}

// One pass of the wavefront: a neighbour takes the entry's label when it has none or when it is strictly closer
// to this entry's marker; changes are seen at once by the later entries of the same pass. Returns the number of
// entries written to `out`, the next front.
template <bool Checked>
std::size_t TDistMatrix::GrowPass(std::span<const TFrontEntry> front, TFrontEntry* out, int32_t* label,
                                  int32_t* dist)
{
    std::size_t next = 0;
    // The entry carries its offset from its own marker, so d is the exact squared distance to that
    // marker. For example, marker (10, 10) and entry (10, 12) have offset (0, 2); stepping up
    // gives (-1, 2) and d = 1 + 4 = 5. A pixel improved twice in one pass is appended twice.
    auto visit = [&](int index, int rowOff, int colOff, int32_t k) {
        const int32_t d = rowOff * rowOff + colOff * colOff;
        if (d < dist[index]) {
            dist[index] = d;
            label[index] = k;
            out[next++] = {index, static_cast<int16_t>(rowOff), static_cast<int16_t>(colOff), k};
        }
    };
    for (const TFrontEntry& e : front) {
        const int i = e.Index;
        bool up = true, right = true, down = true, left = true;
        // Unchecked passes never hold an entry on the ring, so all four neighbour indices lie
        // inside the plane and the blocked ring stops them.
        if constexpr (Checked) {
            const int row = i / W, col = i % W;
            up = row - 1 >= 1;
            right = col + 1 <= W - 2;
            down = row + 1 <= H - 2;
            left = col - 1 >= 1;
        }
        if (up)
            visit(i - W, e.RowOffset - 1, e.ColOffset, e.Label);
        if (right)
            visit(i + 1, e.RowOffset, e.ColOffset + 1, e.Label);
        if (down)
            visit(i + W, e.RowOffset + 1, e.ColOffset, e.Label);
        if (left)
            visit(i - 1, e.RowOffset, e.ColOffset - 1, e.Label);
    }
    return next;
}

// Clears a two-pixel frame: rows 0, 1, 478, 479 and columns 0, 1, 638, 639. RemoveBorderCells and
// FindVertices then work from row and column 2 inward, with label 0 just outside.
void TDistMatrix::ClearLabelBorder()
{
    int32_t* label = FCellLabels.data();
    for (int row : {0, 1, H - 2, H - 1})
        std::fill(label + row * W, label + (row + 1) * W, 0);
    for (int y = 0; y < H; ++y) {
        int32_t* r = label + y * W;
        r[0] = r[1] = r[W - 2] = r[W - 1] = 0;
    }
}

void TDistMatrix::TallyCells()
{
    TCellTable& cells = *FCells;
    const TMarkerTable& markers = *FMarkers;
    // Only cells with pixels get their marker position, so a cell whose pixels were all erased
    // keeps an all-zero entry.
    cells.fill(TCellEntry{});
    for (const int32_t k : FCellLabels)
        if (k > 0)
            ++cells[k].Area;
    const int n = markers[0].Row;
    for (int k = 1; k <= n; ++k) {
        if (cells[k].Area > 0) {
            cells[k].Row = markers[k].Row;
            cells[k].Col = markers[k].Col;
        }
    }
    cells[0].Area = cells[0].Sides = cells[0].Row = cells[0].Col = n;
}

// Areas come from the last TallyCells and are not updated by the erasures. For example, with limit
// 800 a cell of 801 pixels is erased through the pixel under its marker.
void TDistMatrix::RemoveLargeCells(int limit)
{
    const TMarkerTable& markers = *FMarkers;
    const int n = markers[0].Row;
    for (int k = 1; k <= n; ++k)
        if ((*FCells)[k].Area > limit)
            EraseRegionAt(markers[k].Row, markers[k].Col);
}

// Rows and columns 2 and H-3 / W-3 form the innermost ring ClearLabelBorder left, so any cell
// reaching it is erased whole. Each pixel is tested again because earlier erasures may already
// have cleared it.
void TDistMatrix::RemoveBorderCells()
{
    const int32_t* label = FCellLabels.data();
    for (int r = 2; r <= H - 3; ++r) {
        if (label[r * W + 2] != 0)
            EraseRegionAt(r, 2);
        if (label[r * W + W - 3] != 0)
            EraseRegionAt(r, W - 3);
    }
    for (int c = 2; c <= W - 3; ++c) {
        if (label[2 * W + c] != 0)
            EraseRegionAt(2, c);
        if (label[(H - 3) * W + c] != 0)
            EraseRegionAt(H - 3, c);
    }
}

void TDistMatrix::EraseRegionAt(int row, int col)
{
    RequireInImage(row, col, "EraseRegionAt");
    int32_t* label = FCellLabels.data();
    const int32_t k = label[row * W + col];
    if (k == 0)
        return;
    // Span fill: clear the whole run of k around a seed, then seed every run of k in the rows above and below
    // that touches it, diagonals included. The erased set is the 8-connected region, whatever the order.
    auto& seeds = FEraseStack;
    seeds.clear();
    seeds.push_back(row * W + col);
    while (!seeds.empty()) {
        const int p = seeds.back();
        seeds.pop_back();
        // A seed may already have been cleared by a run filled after it was pushed.
        if (label[p] != k)
            continue;
        const int y = p / W;
        int32_t* line = label + y * W;
        int xl = p % W, xr = xl;
        while (xl > 0 && line[xl - 1] == k)
            --xl;
        while (xr < W - 1 && line[xr + 1] == k)
            ++xr;
        std::fill(line + xl, line + xr + 1, 0);
        // Widening by one column on each side takes in the diagonal neighbours of the run's ends.
        const int from = std::max(xl - 1, 0), to = std::min(xr + 1, W - 1);
        for (const int ny : {y - 1, y + 1}) {
            if (ny < 0 || ny >= H)
                continue;
            const int32_t* next = label + ny * W;
            // Only the leftmost pixel of each run is pushed. For example, with k at x = 3..5 and 8
            // in the next row and from..to = 2..9, seeds go to 3 and 8.
            for (int x = from; x <= to; ++x)
                if (next[x] == k && (x == from || next[x - 1] != k))
                    seeds.push_back(ny * W + x);
        }
    }
}

void TDistMatrix::FindVertices()
{
    std::fill(FEdgeMap.begin(), FEdgeMap.end(), 0);
    FVertices.resize(1);
    const int32_t* label = FCellLabels.data();
    int32_t* edge = FEdgeMap.data();
    std::array<int32_t, 3> three{};
    // Blocks use their top-left pixel from 2 to H-3 / W-3. Their lower and right pixels reach the
    // cleared frame at H-2 / W-2, so cells beside it get outlines against label 0.
    for (int r = 2; r <= H - 3; ++r) {
        for (int c = 2; c <= W - 3; ++c) {
            const int i = r * W + c;
            const int32_t a = label[i], e = label[i + 1], b = label[i + W], d = label[i + W + 1];
            if (a == e && a == b && a == d)
                continue;
            const int32_t kind = ClassifyBlock(a, e, b, d, three);
            edge[i] = kind;
            if (kind == kEdgeVertex)
                FVertices.push_back({r, c, three[0], three[1], three[2]});
        }
    }
    // The header records the count in Row and zeros in its label fields.
    FVertices[0] = TVertex{static_cast<int32_t>(FVertices.size() - 1), 0, 0, 0, 0};
}

// Each vertex adds one to each of its three labels, label 0 included, on top of what TallyCells
// left. Running it again without a new tally counts every vertex twice.
void TDistMatrix::CountSides()
{
    TCellTable& cells = *FCells;
    for (std::size_t v = 1; v < FVertices.size(); ++v) {
        ++cells[FVertices[v].LabelA].Sides;
        ++cells[FVertices[v].LabelB].Sides;
        ++cells[FVertices[v].LabelC].Sides;
    }
}

int TDistMatrix::LabelAt(int row, int col) const
{
    RequireInImage(row, col, "LabelAt");
    return FCellLabels[row * W + col];
}

int TDistMatrix::SidesOf(int label) const
{
    // Label 0 returns the header's Sides.
    if (label < 0 || label > kMarkerCapacity)
        throw std::out_of_range("TDistMatrix.SidesOf: label " + std::to_string(label) + " outside 0..15000");
    return (*FCells)[label].Sides;
}

void TDistMatrix::CopyEdgeMap(std::span<int32_t> out) const
{
    if (out.size() != FEdgeMap.size())
        throw std::invalid_argument("TDistMatrix.CopyEdgeMap: the destination must hold 640x480 values");
    std::copy(FEdgeMap.begin(), FEdgeMap.end(), out.begin());
}

void TDistMatrix::SetMarkerCount(int n)
{
    // Row, Col and PixelCount of the header all carry the count; MarkerCount reads Row.
    TCellMarker& header = (*FMarkers)[0];
    header.Row = header.Col = header.PixelCount = n;
}

void TDistMatrix::AddMarker(int row, int col)
{
    RequireInImage(row, col, "AddMarker");
    TMarkerTable& markers = *FMarkers;
    const int n = markers[0].Row;
    // An exact match on an existing marker leaves the table unchanged.
    for (int k = 1; k <= n; ++k)
        if (markers[k].Row == row && markers[k].Col == col)
            return;
    if (n >= kMarkerCapacity)
        throw std::length_error("TDistMatrix.AddMarker: the marker table is full (15000 markers)");
    TCellMarker& added = markers[n + 1];
    added.Row = row;
    added.Col = col;
    added.Manual = 1;
    SetMarkerCount(n + 1);
    // The new marker is written into slot n + 1 before sorting, so the sort takes it into place
    // among 1..n+1. The label plane keeps the old numbering until the next Build.
    SortMarkersByRow(markers, 1, n + 1);
}

std::vector<TCellMarker> TDistMatrix::MarkerEntries() const
{
    const auto first = FMarkers->begin();
    // n + 1 entries: the header and markers 1..n.
    return {first, first + MarkerCount() + 1};
}

void TDistMatrix::SetMarkers(std::span<const TCellMarker> entries)
{
    // The header must count the entries after it; for example, 4 entries need Row 3.
    if (entries.empty() || entries.size() > FMarkers->size() ||
        entries[0].Row != static_cast<int32_t>(entries.size() - 1))
        throw std::invalid_argument("marker entries do not match their header");
    std::copy(entries.begin(), entries.end(), FMarkers->begin());
    std::fill(FMarkers->begin() + static_cast<std::ptrdiff_t>(entries.size()), FMarkers->end(), TCellMarker{});
}

void TDistMatrix::DeleteCellAt(int row, int col)
{
    RequireInImage(row, col, "DeleteCellAt");
    TMarkerTable& markers = *FMarkers;
    const int n = markers[0].Row;
    // The label comes from the plane of the last Build. If markers changed since then, k may
    // exceed the current count and the call does nothing.
    const int k = FCellLabels[row * W + col];
    if (k < 1 || k > n)
        return;
    // Row 1000 lies below every image row, so the sort moves the deleted marker to position n.
    markers[k].Row = 1000;
    markers[k].Col = 1000;
    markers[k].Manual = 0;
    SortMarkersByRow(markers, 1, n);
    // Dropping the count leaves the moved marker in slot n, outside the table as read.
    SetMarkerCount(n - 1);
}
