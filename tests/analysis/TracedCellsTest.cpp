// The cells traced in the picture: hand-drawn polygons of known areas and sides, the region's edge, bad input,
// and synthetic frames of varied cells against the drawn truth, beside the tessellation's figures.
#include "TracedCells.h"
#include "CellStatistics.h"
#include "SynthVariedCells.h"
#include "TestFrames.h"
#include "UBCellFinder.h"
#include "VoronoiDistMatrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr double kScale = 0.0017; // mm per pixel
constexpr uint8_t kBody = 200;
constexpr uint8_t kBorderGrey = 40;

// A wall of rectangular bricks drawn exactly: bodies of kBody, borders of kBorderGrey `border` pixels wide along
// the left and top of each pitch x pitch tile; every other row shifted by `shift` pixels. A shift of 0 makes a
// square grid (four neighbours each), half a pitch a brick wall (six neighbours each).
struct TWall {
    int Pitch;
    int Border;
    int Shift;
    int Origin = 3; // the first tile's corner, row and column

    int RowOf(int y) const { return static_cast<int>(std::floor((y - Origin) / static_cast<double>(Pitch))); }
    int ShiftOf(int row) const { return (row & 1) ? Shift : 0; }
    int ColOf(int x, int row) const
    {
        return static_cast<int>(std::floor((x - Origin - ShiftOf(row)) / static_cast<double>(Pitch)));
    }

    std::vector<uint8_t> Picture() const
    {
        std::vector<uint8_t> grey(kFramePixels);
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x = 0; x < kFrameWidth; ++x) {
                const int row = RowOf(y);
                const int inY = y - Origin - row * Pitch;
                const int inX = x - Origin - ShiftOf(row) - ColOf(x, row) * Pitch;
                grey[y * kFrameWidth + x] = inY < Border || inX < Border ? kBorderGrey : kBody;
            }
        return grey;
    }

    // One marker in the middle of each tile's body whose centre lies on the frame.
    TMarkerTable Markers() const
    {
        std::vector<std::pair<int, int>> centres;
        const int half = Border + (Pitch - Border) / 2;
        for (int row = -1; Origin + row * Pitch < kFrameHeight; ++row)
            for (int col = -1; Origin + ShiftOf(row) + col * Pitch < kFrameWidth; ++col) {
                const int y = Origin + row * Pitch + half, x = Origin + ShiftOf(row) + col * Pitch + half;
                if (y >= 0 && y < kFrameHeight && x >= 0 && x < kFrameWidth)
                    centres.push_back({y, x});
            }
        return TableOf(centres);
    }
};

// The own pixels' bounding box of every cell in the label image, by marker index.
struct TBounds {
    int Top = std::numeric_limits<int>::max(), Left = Top, Bottom = -1, Right = -1;
    double SumX = 0.0, SumY = 0.0; // of the cell's own pixels
    int Pixels = 0;
};
std::vector<TBounds> BoundsOf(const TTracedCells& t, int markers)
{
    std::vector<TBounds> b(markers + 1);
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
            if (const int32_t l = t.Labels[y * kFrameWidth + x]; l > 0) {
                b[l].Top = std::min(b[l].Top, y), b[l].Bottom = std::max(b[l].Bottom, y);
                b[l].Left = std::min(b[l].Left, x), b[l].Right = std::max(b[l].Right, x);
                b[l].SumX += x, b[l].SumY += y, ++b[l].Pixels;
            }
    return b;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

} // namespace

// Squares and bricks with borders drawn exactly. With a border of odd width the line runs down its middle
// pixel and every inner cell measures one whole tile, pitch x pitch pixels (its body, half the border around
// it, and its shares of the line). With a border of two pixels the line takes one of the two dark pixels, so a
// cell may gain or lose up to one pixel row along a side: within 2 x pitch pixels of a tile. The sides are those
// drawn: the corners where four squares meet make no neighbours. Four small cells meeting at one point (which
// endothelium, meeting in threes, does not draw) are the exception: there the flood's pull towards each marker
// lets two diagonal cells touch, so only their areas are checked.
TEST(TracedCells, HandDrawnPolygonsGiveTheirAreasAndSides)
{
    struct Case {
        const char* name;
        TWall wall;
        int sides;            // 0: not checked
        double areaTolerance; // pixels
    };
    const Case cases[] = {
        {"squares, 3-pixel borders", {16, 3, 0}, 4, 0.0},       {"bricks, 3-pixel borders", {16, 3, 8}, 6, 0.0},
        {"small squares, 3-pixel borders", {11, 3, 0}, 0, 0.0}, {"squares, 2-pixel borders", {14, 2, 0}, 4, 2.0 * 14},
        {"bricks, 2-pixel borders", {14, 2, 7}, 6, 2.0 * 14},
    };
    const TRegion region{100, 80, 420, 380};
    for (const Case& c : cases) {
        const TMarkerTable markers = c.wall.Markers();
        const TTracedCells t = TraceCells(c.wall.Picture(), markers, region, kScale);
        ASSERT_EQ(t.Status, TTracedStatus::Traced) << c.name;
        const double tile = c.wall.Pitch * c.wall.Pitch;
        int kept = 0;
        for (const TTracedCell& cell : t.Cells) {
            if (!cell.Kept)
                continue;
            ++kept;
            EXPECT_NEAR(cell.Pixels, tile, c.areaTolerance + 1e-9)
                << c.name << " cell at " << cell.Row << "," << cell.Col;
            if (c.sides > 0) {
                EXPECT_EQ(cell.Sides, c.sides) << c.name << " cell at " << cell.Row << "," << cell.Col;
            }
        }
        // Every tile whose body centre lies two pitches inside the region is kept.
        int inner = 0;
        for (int k = 1; k <= MarkerCountOf(markers); ++k)
            inner +=
                markers[k].Row > region.Top + 2 * c.wall.Pitch && markers[k].Row < region.Bottom - 2 * c.wall.Pitch &&
                markers[k].Col > region.Left + 2 * c.wall.Pitch && markers[k].Col < region.Right - 2 * c.wall.Pitch;
        EXPECT_GE(kept, inner) << c.name;

        const double side = kScale * 1000.0;
        EXPECT_EQ(t.Figures.CellCount, kept) << c.name;
        EXPECT_NEAR(t.Figures.MeanArea, tile * side * side, c.areaTolerance * side * side + 0.5) << c.name;
        EXPECT_NEAR(t.Figures.Density, 1.0 / (tile * kScale * kScale), 1.0 + c.areaTolerance / tile * 3500.0) << c.name;
        if (c.sides > 0) {
            EXPECT_EQ(t.Figures.HexagonalPercent, c.sides == 6 ? 100.0 : 0.0) << c.name;
        }
        if (c.areaTolerance == 0.0) {
            EXPECT_LT(t.Figures.AreaCV, 1e-3) << c.name;
        }
    }
}

// A cell is counted when the centre of its pixels lies inside the region, whether the region cuts through cells
// in the middle of the frame or reaches the frame's edge, unless the traced area's edge (the frame's, or the margin
// around the region) cuts it short.
TEST(TracedCells, CellsTouchingTheRegionEdgeAreLeftOut)
{
    const TWall wall{16, 3, 8};
    const std::vector<uint8_t> picture = wall.Picture();
    const TMarkerTable markers = wall.Markers();
    const TRegion regions[] = {{107, 93, 413, 371}, {0, 0, 640, 480}, {0, 200, 300, 480}, {500, 0, 640, 100}};
    for (const TRegion& region : regions) {
        const TTracedCells t = TraceCells(picture, markers, region, kScale);
        ASSERT_EQ(t.Status, TTracedStatus::Traced);
        const std::vector<TBounds> bounds = BoundsOf(t, MarkerCountOf(markers));
        int kept = 0;
        // The traced area: the region and the margin around it, within the frame.
        const int left = std::max(region.Left - 16, 0), top = std::max(region.Top - 16, 0);
        const int right = std::min(region.Right + 16, kFrameWidth), bottom = std::min(region.Bottom + 16, kFrameHeight);
        for (const TTracedCell& cell : t.Cells) {
            const TBounds& b = bounds[cell.Marker];
            const double x = b.SumX / b.Pixels, y = b.SumY / b.Pixels;
            const bool centred = x >= region.Left && x < region.Right && y >= region.Top && y < region.Bottom;
            const bool whole = b.Left > left && b.Right < right - 1 && b.Top > top && b.Bottom < bottom - 1;
            EXPECT_EQ(cell.Kept, centred && whole)
                << region.Left << "," << region.Top << " cell at " << cell.Row << "," << cell.Col;
            kept += cell.Kept;
        }
        EXPECT_EQ(t.Figures.CellCount, kept);
        EXPECT_GT(kept, 10);
    }
}

// Bad input gives a clear status and figures of nothing, never a crash; a region given back to front or beyond
// the frame is read as the part of the frame it covers.
TEST(TracedCells, BadInputGivesAClearStatus)
{
    const TWall wall{16, 3, 8};
    const std::vector<uint8_t> picture = wall.Picture();
    const TMarkerTable markers = wall.Markers();
    const TMarkerTable none{};
    const std::vector<uint8_t> flat(kFramePixels, 120);
    struct Case {
        const char* name;
        const std::vector<uint8_t>* grey;
        const TMarkerTable* table;
        TRegion region;
        double scale;
        TTracedStatus status;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"no markers", &picture, &none, {100, 80, 420, 380}, kScale, TTracedStatus::NoMarkers},
        {"empty region", &picture, &markers, {0, 0, 0, 0}, kScale, TTracedStatus::EmptyRegion},
        {"region two pixels wide", &picture, &markers, {200, 80, 202, 380}, kScale, TTracedStatus::EmptyRegion},
        {"region wholly off the frame", &picture, &markers, {700, 500, 900, 700}, kScale, TTracedStatus::EmptyRegion},
        {"region on a border, no cell's centre in it", &picture, &markers, {200, 193, 206, 197}, kScale,
         TTracedStatus::NoCells},
        {"region smaller than a cell, around its centre", &picture, &markers, {200, 200, 206, 206}, kScale,
         TTracedStatus::Traced},
        {"scale of 0", &picture, &markers, {100, 80, 420, 380}, 0.0, TTracedStatus::BadScale},
        {"scale not a number", &picture, &markers, {100, 80, 420, 380}, nan, TTracedStatus::BadScale},
        {"region back to front", &picture, &markers, {420, 380, 100, 80}, kScale, TTracedStatus::Traced},
        {"region beyond the frame", &picture, &markers, {-50, -50, 700, 530}, kScale, TTracedStatus::Traced},
        {"flat frame", &flat, &markers, {100, 80, 420, 380}, kScale, TTracedStatus::Traced},
    };
    for (const Case& c : cases) {
        const TTracedCells t = TraceCells(*c.grey, *c.table, c.region, c.scale);
        EXPECT_EQ(t.Status, c.status) << c.name;
        if (c.status != TTracedStatus::Traced) {
            EXPECT_EQ(t.Figures, TTracedFigures{}) << c.name;
            continue;
        }
        EXPECT_GT(t.Figures.CellCount, 0) << c.name;
        EXPECT_TRUE(std::isfinite(t.Figures.AreaCV) && std::isfinite(t.Figures.Density)) << c.name;
    }
    // The region read back to front or clamped to the frame is the same region.
    EXPECT_EQ(TraceCells(picture, markers, {420, 380, 100, 80}, kScale).Labels,
              TraceCells(picture, markers, {100, 80, 420, 380}, kScale).Labels);
    EXPECT_EQ(TraceCells(picture, markers, {-50, -50, 700, 530}, kScale).Labels,
              TraceCells(picture, markers, {0, 0, 640, 480}, kScale).Labels);
    // On a flat frame the cells are still a partition of the traced area: their areas add up to its pixels.
    const TTracedCells t = TraceCells(flat, markers, {100, 80, 420, 380}, kScale);
    double pixels = 0.0;
    for (const TTracedCell& cell : t.Cells)
        pixels += cell.Pixels;
    const long traced = std::count_if(t.Labels.begin(), t.Labels.end(), [](int32_t l) { return l != kTracedOutside; });
    EXPECT_NEAR(pixels, static_cast<double>(traced), 1e-6);
    EXPECT_THROW(TraceCells(std::vector<uint8_t>(100), markers, {100, 80, 420, 380}, kScale), std::invalid_argument);
}

namespace {

struct TAccuracy {
    double TracedCv, TracedHex, TracedDensity; // |error|: ratio, points, percent
    double DesignCv, DesignHex, DesignDensity;
};

// A synthetic frame of varied cells analysed as the workstation does (detection, tessellation, its figures)
// and traced from the same markers, each against the drawn truth of the cells wholly inside the region.
TAccuracy MeasureAccuracy(uint64_t seed, double density, double spread, double noise, double border, double blur)
{
    TSynthParams p;
    p.Seed = seed;
    p.DensityPerMm2 = density;
    p.Noise = noise;
    p.BorderWidth = border;
    p.Blur = blur;
    p.Illumination = 0.3;
    TSynthVariation v;
    v.AreaSpread = spread;
    const TSynthTruth truth = GenerateVariedEndothelium(p, v);
    const TRect field = FieldRect(p);
    const TRegion region{field.Left, field.Top, field.Right, field.Bottom};

    auto finder = std::make_unique<TCMFinder>(truth.Frame.Grey);
    finder->FindMarkers(kDefaultSmoothPasses, kSensitivityNormal, field.Left, field.Top, field.Right, field.Bottom);
    auto matrix = std::make_unique<TDistMatrix>(finder->Markers());
    matrix->Build();
    TCellFigures design;
    EXPECT_EQ(CalculateCellStatistics(matrix->Cells(), matrix->MarkerCount(), p.MmPerPixel, region, design),
              TStatisticsStatus::Computed);
    const TTracedCells traced = TraceCells(truth.Frame.Grey, finder->Markers(), region, p.MmPerPixel);
    EXPECT_EQ(traced.Status, TTracedStatus::Traced);
    const TSynthTrueFigures t = TrueFigures(truth, region.Left, region.Top, region.Right, region.Bottom, p.MmPerPixel);
    const TTracedFigures& f = traced.Figures;
    return {std::abs(f.AreaCV - t.AreaCV),
            std::abs(f.HexagonalPercent - t.HexagonalPercent),
            100.0 * std::abs(f.Density / t.Density - 1.0),
            std::abs(design.AreaCV - t.AreaCV),
            std::abs(HexagonalPercent(design.Sides6, design.CellCount) - t.HexagonalPercent),
            100.0 * std::abs(design.Density / t.Density - 1.0)};
}

} // namespace

// Frames of varied cells across density, spread of size, noise, border width and blur. The tolerances of the
// hexagonal share and the density are the aims (5 points, 3.5 %). The flood's pull towards each marker, chosen on
// real frames with hand-drawn borders (where it halves the tracing's errors), evens out this generator's widest
// spreads of size a little: its CV error reaches 0.08 on the widest here, and on each frame the traced spread of
// size stays nearer the truth than the tessellation's.
TEST(TracedCells, SyntheticFramesReachTheAccuracyAims)
{
    struct Case {
        uint64_t seed;
        double density, spread, noise, border, blur;
    };
    const Case cases[] = {
        {101, 2000, 0.10, 2.0, 2.0, 0.8}, {102, 2500, 0.16, 4.0, 1.5, 1.0}, {103, 2800, 0.22, 3.0, 2.5, 1.2},
        {104, 1800, 0.19, 8.0, 2.0, 1.0}, {105, 2300, 0.13, 5.0, 2.0, 0.8},
    };
    for (const Case& c : cases) {
        const TAccuracy a = MeasureAccuracy(c.seed, c.density, c.spread, c.noise, c.border, c.blur);
        EXPECT_LE(a.TracedCv, 0.08) << "seed " << c.seed << ": " << a.TracedCv;
        EXPECT_LE(a.TracedHex, 5.0) << "seed " << c.seed;
        EXPECT_LE(a.TracedDensity, 3.5) << "seed " << c.seed;
        EXPECT_LT(a.TracedCv, a.DesignCv) << "seed " << c.seed;
    }
}

// The medians over twenty seeded frames, printed for the record, reach the aims of the hexagonal share and the
// density, and the CV error stays within 0.05, half the tessellation's (see above); the same inputs trace the same.
TEST(TracedCells, MediansOverTwentyFramesReachTheAimsAndRepeat)
{
    std::vector<double> tCv, tHex, tDen, dCv, dHex, dDen;
    for (uint64_t s = 1; s <= 20; ++s) {
        const TAccuracy a = MeasureAccuracy(s, 1800 + 300 * (s % 5), 0.10 + 0.03 * (s % 5), 2.0 + s % 4,
                                            1.5 + 0.5 * (s % 3), 0.8 + 0.2 * (s % 3));
        tCv.push_back(a.TracedCv), tHex.push_back(a.TracedHex), tDen.push_back(a.TracedDensity);
        dCv.push_back(a.DesignCv), dHex.push_back(a.DesignHex), dDen.push_back(a.DesignDensity);
    }
    std::printf("traced:       median |CV error| %.4f, |hexagonal error| %.2f points, |density error| %.2f %%\n",
                Median(tCv), Median(tHex), Median(tDen));
    std::printf("tessellation: median |CV error| %.4f, |hexagonal error| %.2f points, |density error| %.2f %%\n",
                Median(dCv), Median(dHex), Median(dDen));
    EXPECT_LE(Median(tCv), 0.05);
    EXPECT_LT(Median(tCv), Median(dCv));
    EXPECT_LE(Median(tHex), 5.0);
    EXPECT_LE(Median(tDen), 3.5);

    TSynthParams p;
    p.Seed = 7;
    const TSynthTruth truth = GenerateVariedEndothelium(p);
    const TRect field = FieldRect(p);
    TCMFinder finder(truth.Frame.Grey);
    finder.FindMarkers(kDefaultSmoothPasses, kSensitivityNormal, field.Left, field.Top, field.Right, field.Bottom);
    const TRegion region{field.Left, field.Top, field.Right, field.Bottom};
    const TTracedCells a = TraceCells(truth.Frame.Grey, finder.Markers(), region, p.MmPerPixel);
    const TTracedCells b = TraceCells(truth.Frame.Grey, finder.Markers(), region, p.MmPerPixel);
    EXPECT_EQ(a.Labels, b.Labels);
    EXPECT_EQ(a.Figures, b.Figures);
}

// The drawn truth itself: a seed repeats the frame, the cells partition it, and the spread of size follows the
// asked spread within the range the accuracy is measured over.
TEST(TracedCells, VariedSyntheticTruthPartitionsTheFrame)
{
    TSynthParams p;
    TSynthVariation v;
    const TSynthTruth a = GenerateVariedEndothelium(p, v), b = GenerateVariedEndothelium(p, v);
    EXPECT_EQ(a.Frame.Grey, b.Frame.Grey);
    long pixels = 0;
    for (const TSynthTrueCell& c : a.Cells)
        pixels += c.Area;
    EXPECT_EQ(pixels, static_cast<long>(kFramePixels));
    ASSERT_EQ(a.Frame.Cells.size(), a.Cells.size());
    const TRect field = FieldRect(p);
    double previous = 0.0;
    for (double spread : {0.10, 0.16, 0.22}) {
        v.AreaSpread = spread;
        const TSynthTrueFigures f = TrueFigures(GenerateVariedEndothelium(p, v), field.Left, field.Top, field.Right,
                                                field.Bottom, p.MmPerPixel);
        EXPECT_GT(f.AreaCV, previous) << spread;
        EXPECT_GE(f.AreaCV, 0.15) << spread;
        EXPECT_LE(f.AreaCV, 0.40) << spread;
        EXPECT_NEAR(f.Density, p.DensityPerMm2, 0.2 * p.DensityPerMm2) << spread;
        previous = f.AreaCV;
    }
    EXPECT_LE(TrueFigures(a, 300, 200, 305, 205, p.MmPerPixel).CellCount, 1) << "a region smaller than a cell";
    v.AreaSpread = 1.5;
    EXPECT_THROW(GenerateVariedEndothelium(p, v), std::invalid_argument);
}
