// Plain transcriptions of the detection and tessellation procedures (see Reference.h).
#include "Reference.h"

#include <cmath>
#include <utility>

namespace ref {
namespace {

// Frame size shared by every plane here; each plane is row-major, so pixel (y, x) sits at index y
// * W + x.
constexpr int W = 640;
constexpr int H = 480;

const long double kSmooth[3][3] = {{449.0L / 5500.0L, 67.0L / 550.0L, 449.0L / 5500.0L},
                                   {67.0L / 550.0L, 2.0L / 11.0L, 67.0L / 550.0L},
                                   {449.0L / 5500.0L, 67.0L / 550.0L, 449.0L / 5500.0L}};
// The weights sum to zero (4·1 + 4·2 − 12), so a flat patch gives 0 and the centre of a bright
// spot gives a strongly negative value; FindMarkers relies on this when it keeps values at or
// below the sensitivity.
const long double kLaplace[3][3] = {{1, 2, 1}, {2, -12, 2}, {1, 2, 1}};

// Recursive 4-connected fill: each mask pixel reached gets label n, and its row, column and count
// are added to table[n]; Label later divides these sums into a centroid. Neighbours are read
// without bounds checks, so the mask's outer ring must be zero, as FindMarkers' cleared rim makes
// it. The seed is labelled and summed only when the fill returns to it through a neighbour. A lone
// pixel therefore leaves count 0, which Label turns into 1. Recursion depth grows with the size of
// the blob.
void FloodFill(const std::vector<double>& mask, std::vector<double>& labels, TMarkerTable& table, int y, int x, int n)
{
    const int dy[4] = {-1, 0, 1, 0};
    const int dx[4] = {0, 1, 0, -1};
    for (int d = 0; d < 4; ++d) {
        const int yy = y + dy[d], xx = x + dx[d];
        if (mask[yy * W + xx] == 255.0 && labels[yy * W + xx] == 0.0) {
            labels[yy * W + xx] = n;
            table[n].Row += yy;
            table[n].Col += xx;
            table[n].PixelCount += 1;
            FloodFill(mask, labels, table, yy, xx, n);
        }
    }
}

// The integer sums are divided as doubles, and nearbyint in the default rounding mode sends halves
// to even: 5/2 = 2.5 gives 2, and 7/2 = 3.5 gives 4.
int32_t RoundEven(int32_t a, int32_t b) { return static_cast<int32_t>(std::nearbyint(static_cast<double>(a) / b)); }

} // namespace

// Takes the minimum and maximum over the selection widened by 8 pixels on each side and clipped to
// the frame. It then clamps the whole plane, not just that window, into [mn, mx] and maps it onto
// 0..255. Example: with mn = 40 and mx = 200, the value 120 becomes 80 · 255 / 160 = 127.5.
void Stretch(std::vector<double>& p, int left, int top, int right, int bottom)
{
    double mn = 255.0, mx = 0.0;
    for (int y = top - 8; y <= bottom + 8; ++y)
        for (int x = left - 8; x <= right + 8; ++x) {
            if (y < 0 || y >= H || x < 0 || x >= W)
                continue;
            const double v = p[y * W + x];
            if (v < mn)
                mn = v;
            else if (v > mx)
                mx = v;
        }
    for (double& v : p) {
        // A window with a single grey level zeroes the plane instead of dividing by zero.
        if (mx == mn) {
            v = 0.0;
            continue;
        }
        if (v < mn)
            v = mn;
        if (v > mx)
            v = mx;
        v = (v - mn) * (255.0 / (mx - mn));
    }
}

// Writes only rows 1..478 and columns 1..638, so out's one-pixel border keeps its old values. Each
// sum is built in long double in a fixed order and rounded to double once, which keeps results
// reproducible bit for bit. When in == out, pixels above and to the left already hold new values
// by the time later pixels read them.
void Convolve(const double* in, double* out, const long double k[3][3])
{
    for (int y = 1; y <= 478; ++y)
        for (int x = 1; x <= 638; ++x) {
            long double s = k[0][0] * in[(y - 1) * W + x - 1];
            s = s + k[0][1] * in[(y - 1) * W + x];
            s = s + k[0][2] * in[(y - 1) * W + x + 1];
            s = s + k[1][0] * in[y * W + x - 1];
            s = s + k[1][1] * in[y * W + x];
            s = s + k[1][2] * in[y * W + x + 1];
            s = s + k[2][0] * in[(y + 1) * W + x - 1];
            s = s + k[2][1] * in[(y + 1) * W + x];
            s = s + k[2][2] * in[(y + 1) * W + x + 1];
            out[y * W + x] = static_cast<double>(s);
        }
}

// Quicksort with Hoare-style partitioning over the inclusive range [lo, hi], keyed on Row only.
// Markers with equal rows end in whatever order the partitioning leaves, not by column.
void Sort(TMarkerTable& t, int lo, int hi)
{
    const int32_t pivot = t[(lo + hi) / 2].Row;
    int i = lo, j = hi;
    do {
        while (t[i].Row < pivot)
            ++i;
        while (t[j].Row > pivot)
            --j;
        if (i <= j) {
            std::swap(t[i], t[j]);
            ++i;
            --j;
        }
    } while (i <= j);
    if (lo < j)
        Sort(t, lo, j);
    if (i < hi)
        Sort(t, i, hi);
}

// Scans the interior in raster order, and each unlabelled mask pixel opens label n. Afterwards
// entry 0 holds the count n in Row, Col and PixelCount, each entry's sums become a rounded
// centroid, and entries 1..n are sorted by row.
void Label(const std::vector<double>& mask, std::vector<double>& labels, TMarkerTable& table)
{
    int n = 0;
    for (int y = 1; y <= 478; ++y)
        for (int x = 1; x <= 638; ++x)
            if (mask[y * W + x] == 255.0 && labels[y * W + x] == 0.0) {
                ++n;
                FloodFill(mask, labels, table, y, x, n);
            }
    // More than 1300 regions counts as none: the header becomes 0 and no centroid or sort is done,
    // while the labels plane keeps the fill.
    if (n > 1300)
        n = 0;
    table[0].Row = table[0].Col = table[0].PixelCount = n;
    for (int k = 1; k <= n; ++k) {
        // Avoids dividing by zero for a seed whose fill never came back to it.
        if (table[k].PixelCount == 0)
            table[k].PixelCount = 1;
        table[k].Row = RoundEven(table[k].Row, table[k].PixelCount);
        table[k].Col = RoundEven(table[k].Col, table[k].PixelCount);
    }
    if (n >= 1)
        Sort(table, 1, n);
}

// The pipeline runs stretch, one smoothing, `passes` further in-place smoothings, the Laplace
// filter, a threshold, the rim clear, thinning, then labelling. The returned detection keeps every
// intermediate plane for comparison.
std::unique_ptr<TDetection> FindMarkers(const std::vector<uint8_t>& grey, int passes, double sensitivity, int left,
                                        int top, int right, int bottom)
{
    auto d = std::make_unique<TDetection>();
    d->Source.assign(grey.begin(), grey.end());
    d->Smoothed.assign(W * H, 0.0);
    d->Laplace.assign(W * H, 0.0);
    d->Mask.assign(W * H, 0.0);
    d->Labels.assign(W * H, 0.0);
    Stretch(d->Source, left, top, right, bottom);
    Convolve(d->Source.data(), d->Smoothed.data(), kSmooth);
    for (int p = 0; p < passes; ++p)
        Convolve(d->Smoothed.data(), d->Smoothed.data(), kSmooth);
    Convolve(d->Smoothed.data(), d->Laplace.data(), kLaplace);
    std::vector<double>& m = d->Mask;
    for (int y = 1; y <= 478; ++y)
        for (int x = 1; x <= 638; ++x)
            m[y * W + x] = d->Laplace[y * W + x] <= sensitivity ? 255.0 : 0.0;
    // Clears a 9-pixel rim on each side (rows 0–8 and 471–479, columns 0–8 and 631–639).
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (y <= 8 || y >= 471 || x <= 8 || x >= 631)
                m[y * W + x] = 0.0;
    // The five cross pixels are each 0 or 255, so a pixel survives only when at least two of them
    // are set; an isolated set pixel sums to 255 < 510 and is cleared. The work is in place and in
    // raster order, so a pixel cleared earlier counts as unset for its right and lower neighbours.
    for (int y = 1; y <= 478; ++y)
        for (int x = 1; x <= 638; ++x) {
            const double s =
                m[(y - 1) * W + x] + m[y * W + x - 1] + m[y * W + x] + m[y * W + x + 1] + m[(y + 1) * W + x];
            if (s < 510)
                m[y * W + x] = 0.0;
        }
    Label(d->Mask, d->Labels, d->Markers);
    return d;
}

namespace {

// One entry of a wavefront list.
struct TWaveEntry {
    int32_t Row;
    int32_t Col;
    int32_t Label;
};

// Grows every marker's region outward at once over L, which must start as W*H zeros. Each pixel
// keeps, in Dist, its Euclidean distance to the centre of the marker that owns it.
struct TGrower {
    const TMarkerTable& M;
    std::vector<int32_t>& L;
    std::vector<double> Dist = std::vector<double>(W * H, 0.0);

    void Grow()
    {
        // Entry 0's Row holds the marker count.
        const int n = M[0].Row;
        std::vector<TWaveEntry> current, next;
        for (int k = 1; k <= n; ++k) {
            L[M[k].Row * W + M[k].Col] = k;
            Dist[M[k].Row * W + M[k].Col] = 0.0;
            current.push_back({M[k].Row, M[k].Col, k});
        }
        bool changed = true;
        // Each round visits the 4-neighbours of the pixels changed in the round before. A
        // neighbour takes the label when it is unlabelled or strictly closer to this marker's
        // centre than its recorded distance; ties keep the earlier label, and a pixel may be
        // relabelled in later rounds. Growth stops after a round that changes nothing.
        while (changed) {
            changed = false;
            next.clear();
            for (const TWaveEntry& e : current) {
                auto visit = [&](int row, int col) {
                    const double dr = row - M[e.Label].Row, dc = col - M[e.Label].Col;
                    const double d = std::sqrt(dr * dr + dc * dc);
                    if (L[row * W + col] == 0 || d < Dist[row * W + col]) {
                        L[row * W + col] = e.Label;
                        Dist[row * W + col] = d;
                        next.push_back({row, col, e.Label});
                        changed = true;
                    }
                };
                // Growth stays within rows 1..478 and columns 1..638.
                if (e.Row - 1 >= 1)
                    visit(e.Row - 1, e.Col);
                if (e.Col + 1 <= 638)
                    visit(e.Row, e.Col + 1);
                if (e.Row + 1 <= 478)
                    visit(e.Row + 1, e.Col);
                if (e.Col - 1 >= 1)
                    visit(e.Row, e.Col - 1);
            }
            current = next;
        }
    }
};

// Clears, with an explicit stack, the 8-connected region that shares the label found at (r, c). A
// pixel that is already zero leaves the plane unchanged.
void Erase(std::vector<int32_t>& L, int r, int c)
{
    const int32_t k = L[r * W + c];
    if (k == 0)
        return;
    std::vector<std::pair<int, int>> todo{{r, c}};
    L[r * W + c] = 0;
    while (!todo.empty()) {
        auto [y, x] = todo.back();
        todo.pop_back();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int yy = y + dy, xx = x + dx;
                if (yy >= 0 && yy < H && xx >= 0 && xx < W && L[yy * W + xx] == k) {
                    L[yy * W + xx] = 0;
                    todo.push_back({yy, xx});
                }
            }
    }
}

// Recounts every cell's area from scratch and copies its marker's centre. Entry 0 gets the marker
// count in all four fields, and labels with no pixels stay zero.
void Tally(const std::vector<int32_t>& L, const TMarkerTable& M, TCellTable& cells)
{
    cells.fill(TCellEntry{});
    for (int i = 0; i < W * H; ++i) {
        const int k = L[i];
        if (k > 0) {
            cells[k].Area += 1;
            cells[k].Row = M[k].Row;
            cells[k].Col = M[k].Col;
        }
    }
    const int n = M[0].Row;
    cells[0].Area = cells[0].Sides = cells[0].Row = cells[0].Col = n;
}

} // namespace

std::unique_ptr<TTessellation> Build(const TMarkerTable& M)
{
    auto t = std::make_unique<TTessellation>();
    std::vector<int32_t>& L = t->Labels;
    L.assign(W * H, 0);
    t->Edge.assign(W * H, 0);
    const int n = M[0].Row;
    TGrower{M, L}.Grow();
    // Clears a two-pixel frame, so any region reaching it is cut there.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (y == 0 || y == 1 || y == 478 || y == 479 || x == 0 || x == 1 || x == 638 || x == 639)
                L[y * W + x] = 0;
    Tally(L, M, t->Cells);
    // Cells larger than 800 pixels are erased, starting from their marker's pixel.
    for (int k = 1; k <= n; ++k)
        if (t->Cells[k].Area > 800)
            Erase(L, M[k].Row, M[k].Col);
    // Erases regions that reach the ring next to the cleared frame (row or column 2, row 477,
    // column 637).
    for (int r = 2; r <= 477; ++r) {
        if (L[r * W + 2] != 0)
            Erase(L, r, 2);
        if (L[r * W + 637] != 0)
            Erase(L, r, 637);
    }
    for (int c = 2; c <= 637; ++c) {
        if (L[2 * W + c] != 0)
            Erase(L, 2, c);
        if (L[477 * W + c] != 0)
            Erase(L, 477, c);
    }
    // Recounts after the erasures so that the areas describe only the remaining cells.
    Tally(L, M, t->Cells);
    // Looks at each 2×2 window: a is top-left, e right, b below and d diagonal. A uniform window
    // is interior and leaves edge at 0. Three distinct labels in (a,e,b), (a,e,d) or (a,d,b),
    // tested in that order, record one vertex and set edge to 255. Any other window holds two
    // labels and is a boundary, 55; for example a=b=3 and e=d=5. Zero counts as a label like any
    // other.
    for (int r = 2; r <= 477; ++r)
        for (int c = 2; c <= 637; ++c) {
            const int a = L[r * W + c], e = L[r * W + c + 1], b = L[(r + 1) * W + c], d = L[(r + 1) * W + c + 1];
            int32_t& edge = t->Edge[r * W + c];
            if (a == e && e == b && b == d) {
            } else if (a != e && a != b && e != b) {
                t->Vertices.push_back({r, c, a, e, b});
                edge = 255;
            } else if (a != e && a != d && e != d) {
                t->Vertices.push_back({r, c, a, e, d});
                edge = 255;
            } else if (a != d && a != b && d != b) {
                t->Vertices.push_back({r, c, a, d, b});
                edge = 255;
            } else {
                edge = 55;
            }
        }
    // Each vertex adds one side to each of its three labels; a label of 0 adds to entry 0, whose
    // Sides started at the marker count.
    for (const TVertex& v : t->Vertices) {
        t->Cells[v.LabelA].Sides += 1;
        t->Cells[v.LabelB].Sides += 1;
        t->Cells[v.LabelC].Sides += 1;
    }
    return t;
}

} // namespace ref
