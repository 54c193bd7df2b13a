// The image operations of the detection: stretch, convolution, mask clean-up, labelling and sorting.
#include "PolycyteProcessing.h"
#include "Reference.h"
#include "TestFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// Row-major stride: pixel (row, col) of every plane in these tests sits at index row * W + col.
constexpr int W = kFrameWidth;

// A writable reference into a row-major plane, used both to plant test pixels and to read results;
// the caller keeps row and col inside the frame, since plain indexing checks nothing.
double& At(std::vector<double>& p, int row, int col) { return p[row * W + col]; }

// A full plane of uniform values in [0, 255) from a fixed seed, so each run and each kernel case
// sees the same input.
std::vector<double> RandomPlane(unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> value(0.0, 255.0);
    std::vector<double> p(kFramePixels);
    for (double& v : p)
        v = value(gen);
    return p;
}

// Compares the stored bytes, not the values: 0.0 and -0.0 differ, so this is stricter than ==,
// which the bit-for-bit comparisons against the reference routines need.
bool SameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

} // namespace

// Window rows and columns 0..8 give minimum 100 and maximum 150, so the factor is 255 / 50 = 5.1:
// 200 clipped to 150 becomes 50 x 5.1 = 255, and 100 becomes 0.
TEST(StretchContrast, ValueThatLowersTheMinimumIsNotComparedWithTheMaximum)
{
    // Selection (0,0)-(0,0): the window is rows and columns 0..8. Its first pixel, 200, only becomes the
    // minimum; the maximum is then set by the 150s, so 200 is clipped to 150.
    std::vector<double> p(kFramePixels, 150.0);
    At(p, 0, 0) = 200.0;
    At(p, 0, 1) = 100.0;
    At(p, 100, 100) = 120.0; // outside the window
    StretchContrast(p, 0, 0, 0, 0);
    const double factor = 255.0 / 50.0;
    EXPECT_EQ(At(p, 0, 0), 50.0 * factor);
    EXPECT_EQ(At(p, 0, 1), 0.0);
    EXPECT_EQ(At(p, 5, 5), 50.0 * factor);
    // The whole plane is stretched, not only the window: 120 outside it still maps to (120 - 100)
    // x 5.1 = 102.
    EXPECT_EQ(At(p, 100, 100), (120.0 - 100.0) * factor);
}

// The arguments are column, row, column, row: columns 3..10 grow to 0..18 and rows 2..5 to 0..13,
// with the low side clamped at 0.
TEST(StretchContrast, MeasuresOnlyTheSelectionGrownByEightInsideTheImage)
{
    // Selection (3,2)-(10,5): window rows 0..13 and columns 0..18.
    std::vector<double> p(kFramePixels, 100.0);
    At(p, 0, 0) = 20.0;    // first window pixel: the minimum
    At(p, 13, 18) = 250.0; // last window pixel: the maximum
    At(p, 14, 5) = 0.0;    // one row below the window
    At(p, 5, 19) = 255.0;  // one column right of the window
    StretchContrast(p, 3, 2, 10, 5);
    const double factor = 255.0 / 230.0;
    // Values outside the window are clipped to the measured range: 0 below the minimum 20 gives 0,
    // and 255 above the maximum 250 gives 230 x factor.
    EXPECT_EQ(At(p, 0, 0), 0.0);
    EXPECT_EQ(At(p, 13, 18), 230.0 * factor);
    EXPECT_EQ(At(p, 7, 7), 80.0 * factor);
    EXPECT_EQ(At(p, 14, 5), 0.0);
    EXPECT_EQ(At(p, 5, 19), 230.0 * factor);
}

// A window of one level has zero range; the result is every pixel exactly +0.0, including the
// outside 12, rather than a division by zero.
TEST(StretchContrast, UniformWindowGivesAZeroPlane)
{
    for (double level : {0.0, 77.0, 255.0}) {
        std::vector<double> p(kFramePixels, level);
        At(p, 300, 300) = 12.0; // outside the window
        StretchContrast(p, 10, 10, 20, 20);
        EXPECT_TRUE(SameBits(p, std::vector<double>(kFramePixels, 0.0))) << "level " << level;
    }
}

TEST(StretchContrast, MatchesTheReferenceOnASyntheticFrame)
{
    const TSynthFrame f = SynthFrame(2500, 7);
    std::vector<double> a(f.Grey.begin(), f.Grey.end()), b = a;
    StretchContrast(a, 250, 100, 400, 300);
    ref::Stretch(b, 250, 100, 400, 300);
    EXPECT_TRUE(SameBits(a, b));
}

// Rejected in turn: negative column, negative row, start column past end column, start row past
// end row, end column 640 and end row 480, each one past the frame.
TEST(StretchContrast, RejectsASelectionOutsideTheImage)
{
    std::vector<double> p(kFramePixels, 0.0);
    const int bad[][4] = {{-1, 0, 5, 5}, {0, -1, 5, 5}, {6, 0, 5, 5}, {0, 6, 5, 5}, {0, 0, 640, 5}, {0, 0, 5, 480}};
    for (const auto& r : bad)
        EXPECT_THROW(StretchContrast(p, r[0], r[1], r[2], r[3]), std::invalid_argument);
    // A plane that is not kFramePixels long is rejected as well.
    std::vector<double> small(100);
    EXPECT_THROW(StretchContrast(small, 0, 0, 5, 5), std::invalid_argument);
}

// Each kernel runs against ref::Convolve twice, into a separate plane and in place, with outputs
// pre-filled with -1 so that writes to the outer ring show up.
TEST(Convolve3x3, MatchesThePlainRasterLoopBitForBit)
{
    const long double smooth[3][3] = {{kSmoothCorner, kSmoothEdge, kSmoothCorner},
                                      {kSmoothEdge, kSmoothCentre, kSmoothEdge},
                                      {kSmoothCorner, kSmoothEdge, kSmoothCorner}};
    const long double laplace[3][3] = {{1, 2, 1}, {2, -12, 2}, {1, 2, 1}};
    const long double skew[3][3] = {{0.1L, -0.3L, 0.7L}, {1.1L / 3, 0.25L, 2.0L / 7}, {-0.9L, 0.05L, 1e-3L}};
    const TKernel3x3 kernels[] = {kSmoothingKernel,
                                  kLaplacianKernel,
                                  {{{skew[0][0], skew[0][1], skew[0][2]},
                                    {skew[1][0], skew[1][1], skew[1][2]},
                                    {skew[2][0], skew[2][1], skew[2][2]}}}};
    // Pointers to the reference coefficient rows, in the same order as kernels, so index k pairs
    // the two forms of one kernel.
    const long double(*refKernels[])[3] = {smooth, laplace, skew};
    for (int k = 0; k < 3; ++k) {
        const std::vector<double> in = RandomPlane(10 + k);
        // Separate planes; the outer ring of the output must stay untouched.
        std::vector<double> out(kFramePixels, -1.0), expected(kFramePixels, -1.0);
        Convolve3x3(in, out, kernels[k]);
        ref::Convolve(in.data(), expected.data(), refKernels[k]);
        EXPECT_TRUE(SameBits(out, expected)) << "kernel " << k << " separate";
        // First pixel, last pixel and the right column of row 200 stay -1: only the inner 638 x
        // 478 pixels are written.
        EXPECT_EQ(out[0], -1.0);
        EXPECT_EQ(out[kFramePixels - 1], -1.0);
        EXPECT_EQ(out[200 * W + 639], -1.0);
        // In place: each pixel sees this pass's results above and to the left.
        std::vector<double> inPlace = in, expectedInPlace = in;
        Convolve3x3(inPlace, inPlace, kernels[k]);
        ref::Convolve(expectedInPlace.data(), expectedInPlace.data(), refKernels[k]);
        EXPECT_TRUE(SameBits(inPlace, expectedInPlace)) << "kernel " << k << " in place";
        // The in-place result must differ from the separate one, so the in-place run really reads
        // values already updated above and to the left.
        EXPECT_FALSE(SameBits(inPlace, out)) << "kernel " << k;
    }
}

// An impulse of 1.0 returns each coefficient at its mirrored position, so these three equalities
// show the kernel holds the long double fractions rounded once to double.
TEST(Convolve3x3, SmoothingCoefficientsAreTheExtendedFractions)
{
    // The centre of an impulse response is the centre coefficient rounded once to double; a kernel built from
    // 0.449/5.5 in double would differ in the sum of a long chain of passes, which the reference test covers.
    std::vector<double> in(kFramePixels, 0.0), out(kFramePixels, 0.0);
    At(in, 100, 100) = 1.0;
    SmoothPass(in, out);
    EXPECT_EQ(At(out, 100, 100), static_cast<double>(2.0L / 11.0L));
    EXPECT_EQ(At(out, 99, 99), static_cast<double>(449.0L / 5500.0L));
    EXPECT_EQ(At(out, 99, 100), static_cast<double>(67.0L / 550.0L));
}

// SmoothPasses(source, out, n) must equal one pass from source followed by n in-place passes, so n
// = 0 still smooths once and n = 2 means three passes.
TEST(SmoothPasses, EqualsTheSinglePassesRunOneAfterAnother)
{
    const std::vector<double> source = RandomPlane(3);
    for (int passes : {0, 1, 2, 5, 9}) {
        std::vector<double> expected(kFramePixels, 0.0), smoothed(kFramePixels, 0.0);
        SmoothPass(source, expected);
        for (int p = 0; p < passes; ++p)
            SmoothPass(expected, expected);
        SmoothPasses(source, smoothed, passes);
        EXPECT_TRUE(SameBits(smoothed, expected)) << passes;
        // With the Laplacian: its upper half is computed while the last pass is still running.
        std::vector<double> expectedLaplace(kFramePixels, -1.0), laplace(kFramePixels, -1.0);
        LaplacePass(expected, expectedLaplace);
        // Cleared so the second run's result cannot be left over from the first.
        std::fill(smoothed.begin(), smoothed.end(), 0.0);
        SmoothPasses(source, smoothed, passes, laplace);
        EXPECT_TRUE(SameBits(smoothed, expected)) << passes;
        EXPECT_TRUE(SameBits(laplace, expectedLaplace)) << passes;
    }
    std::vector<double> plane(kFramePixels, 0.0), other(kFramePixels, 0.0), small(10, 0.0);
    // Rejected: the same plane as source and target, a negative count, a Laplacian plane that is
    // the smoothing target, and a Laplacian plane of the wrong size; a separate full plane is
    // accepted.
    EXPECT_THROW(SmoothPasses(plane, plane, 1), std::invalid_argument);
    EXPECT_THROW(SmoothPasses(source, plane, -1), std::invalid_argument);
    EXPECT_THROW(SmoothPasses(source, plane, 1, plane), std::invalid_argument);
    EXPECT_THROW(SmoothPasses(source, plane, 1, small), std::invalid_argument);
    EXPECT_NO_THROW(SmoothPasses(source, plane, 1, other));
}

TEST(Convolve3x3, RejectsBadPlanes)
{
    std::vector<double> big(2 * kFramePixels, 0.0), small(10, 0.0), plane(kFramePixels, 0.0);
    // Spans overlapping with an offset of one are rejected, while identical spans are the allowed
    // in-place case used above.
    EXPECT_THROW(
        SmoothPass(std::span<const double>(big.data(), kFramePixels), std::span<double>(big.data() + 1, kFramePixels)),
        std::invalid_argument);
    EXPECT_THROW(SmoothPass(small, plane), std::invalid_argument);
    EXPECT_THROW(LaplacePass(plane, small), std::invalid_argument);
}

// Same chain as detection: stretch, six smoothing passes, Laplacian; then three thresholds, where
// the most negative must mark a subset of the others pixel by pixel and strictly fewer pixels.
TEST(ThresholdMarkers, LowerSensitivityNeverAddsMaskPixels)
{
    const TSynthFrame f = SynthFrame(2500, 3);
    std::vector<double> source(f.Grey.begin(), f.Grey.end()), smoothed(kFramePixels, 0.0), lap(kFramePixels, 0.0);
    StretchContrast(source, 210, 10, 430, 470);
    SmoothPass(source, smoothed);
    for (int i = 0; i < 5; ++i)
        SmoothPass(smoothed, smoothed);
    LaplacePass(smoothed, lap);
    std::vector<double> low(kFramePixels, 0.0), normal(kFramePixels, 0.0), high(kFramePixels, 0.0);
    ThresholdMarkers(lap, low, -3.5);
    ThresholdMarkers(lap, normal, -3.0);
    ThresholdMarkers(lap, high, -2.5);
    int nLow = 0, nNormal = 0, nHigh = 0;
    for (int i = 0; i < kFramePixels; ++i) {
        ASSERT_LE(low[i], normal[i]) << "pixel " << i;
        ASSERT_LE(normal[i], high[i]) << "pixel " << i;
        nLow += low[i] != 0.0;
        nNormal += normal[i] != 0.0;
        nHigh += high[i] != 0.0;
    }
    EXPECT_LT(nLow, nNormal);
    EXPECT_LT(nNormal, nHigh);
    // A NaN threshold is rejected, since every comparison with it would be false.
    EXPECT_THROW(ThresholdMarkers(lap, low, std::nan("")), std::invalid_argument);
}

// Width 8 zeroes 9 pixels on each side: rows 0..8 and 471..479, columns 0..8 and 631..639.
TEST(ClearBorder, ClearsWidthPlusOnePixelsOnEverySide)
{
    std::vector<double> m(kFramePixels, 255.0);
    ClearBorder(m, 8);
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < W; ++x) {
            const bool border = y <= 8 || y >= 471 || x <= 8 || x >= 631;
            ASSERT_EQ(At(m, y, x), border ? 0.0 : 255.0) << y << "," << x;
        }
    // Widths -1 and 240 are rejected.
    EXPECT_THROW(ClearBorder(m, -1), std::invalid_argument);
    EXPECT_THROW(ClearBorder(m, 240), std::invalid_argument);
}

// Small mask patterns through RemoveIsolatedPixels and LabelMarkers.
TEST(MaskCleanUp, OnlyComponentsWithFourConnectedPairsBecomeMarkers)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> pixels;
        int markers;
        int pixelsKept;
    };
    // Labelling is 4-connected: the case with two pairs touching only diagonally gives two
    // markers, and a pixel with no 4-neighbour is removed before labelling, alone or beside a
    // pair.
    const Case cases[] = {
        {"single pixel", {{50, 50}}, 0, 0},
        {"horizontal pair", {{50, 50}, {50, 51}}, 1, 2},
        {"vertical pair", {{50, 50}, {51, 50}}, 1, 2},
        {"diagonal pair", {{50, 50}, {51, 51}}, 0, 0},
        {"diagonal pair, each with a 4-neighbour", {{50, 50}, {50, 51}, {51, 52}, {52, 52}}, 2, 4},
        {"pair with a stray diagonal pixel", {{50, 50}, {50, 51}, {51, 52}}, 1, 2},
        {"L of three", {{60, 60}, {61, 60}, {61, 61}}, 1, 3},
    };
    for (const Case& c : cases) {
        std::vector<double> mask = MaskWith(c.pixels), labels(kFramePixels, 0.0);
        RemoveIsolatedPixels(mask);
        int kept = 0;
        // Mask foreground is 255.0; anything else counts as cleared.
        for (double v : mask)
            kept += v == 255.0;
        TMarkerTable table{};
        TFillStack stack;
        LabelMarkers(mask, labels, table, stack);
        EXPECT_EQ(kept, c.pixelsKept) << c.name;
        EXPECT_EQ(MarkerCountOf(table), c.markers) << c.name;
        int counted = 0;
        for (int k = 1; k <= MarkerCountOf(table); ++k)
            counted += table[k].PixelCount;
        // The markers' pixel counts must add up to the kept pixels, so each surviving pixel lands
        // in exactly one marker.
        EXPECT_EQ(counted, c.pixelsKept) << c.name;
    }
}

TEST(LabelMarkers, CentroidsRoundHalfToEven)
{
    struct Case {
        std::vector<std::pair<int, int>> pixels;
        int row, col;
    };
    // Worked: rows 40, 40, 40, 41 give 161 / 4 = 40.25 -> 40 and columns 40, 41, 42, 42 give 165 /
    // 4 = 41.25 -> 41; the .5 cases go to the even neighbour.
    const Case cases[] = {
        {{{100, 10}, {100, 11}}, 100, 10},                  // column 10.5 -> 10
        {{{100, 11}, {100, 12}}, 100, 12},                  // column 11.5 -> 12
        {{{20, 30}, {21, 30}}, 20, 30},                     // row 20.5 -> 20
        {{{21, 30}, {22, 30}}, 22, 30},                     // row 21.5 -> 22
        {{{40, 40}, {40, 41}, {40, 42}, {41, 42}}, 40, 41}, // row 40.25, column 41.25
        {{{40, 40}, {41, 40}, {41, 41}, {41, 42}}, 41, 41}, // row 40.75, column 40.75
    };
    for (const Case& c : cases) {
        std::vector<double> mask = MaskWith(c.pixels), labels(kFramePixels, 0.0);
        TMarkerTable table{};
        TFillStack stack;
        LabelMarkers(mask, labels, table, stack);
        ASSERT_EQ(MarkerCountOf(table), 1);
        EXPECT_EQ(table[1].Row, c.row);
        EXPECT_EQ(table[1].Col, c.col);
        EXPECT_EQ(table[1].PixelCount, static_cast<int>(c.pixels.size()));
    }
}

TEST(LabelMarkers, MoreThan1300ComponentsVoidTheDetection)
{
    // Two-pixel components three rows and four columns apart never touch; at 1301 the header entry
    // table[0] holds 0 in its three count fields instead of 1300.
    for (int components : {1300, 1301}) {
        std::vector<std::pair<int, int>> pixels;
        for (int i = 0; i < components; ++i) {
            const int row = 10 + 3 * (i / 150), col = 10 + 4 * (i % 150);
            pixels.push_back({row, col});
            pixels.push_back({row, col + 1});
        }
        std::vector<double> mask = MaskWith(pixels), labels(kFramePixels, 0.0);
        TMarkerTable table{};
        TFillStack stack;
        LabelMarkers(mask, labels, table, stack);
        const int expected = components == 1300 ? 1300 : 0;
        EXPECT_EQ(table[0], (TCellMarker{expected, expected, expected, 0})) << components;
    }
}

// 239 odd rows times 213 pairs per row gives 50907 components: labels keep counting past the
// table, the last pair at (477, 637) carries 50907, and the marker count drops to 0.
TEST(LabelMarkers, ComponentsBeyondTheTableCapacityAreCountedSafely)
{
    // About 50000 two-pixel components: far past the 15000 entries of the table.
    std::vector<std::pair<int, int>> pixels;
    for (int r = 1; r <= 478; r += 2)
        for (int c = 1; c + 1 <= 638; c += 3) {
            pixels.push_back({r, c});
            pixels.push_back({r, c + 1});
        }
    std::vector<double> mask = MaskWith(pixels), labels(kFramePixels, 0.0);
    TMarkerTable table{};
    TFillStack stack;
    LabelMarkers(mask, labels, table, stack);
    EXPECT_EQ(MarkerCountOf(table), 0);
    EXPECT_EQ(At(labels, 477, 637), static_cast<double>(pixels.size() / 2));
    EXPECT_EQ(table[kMarkerCapacity].PixelCount, 2);
}

// Full rows joined by a single pixel on alternating sides (column 638 on rows divisible by 8,
// column 1 on the other multiples of 4) make one long component; (1, 1), where the fill starts,
// must carry label 1.
TEST(LabelMarkers, FillsTheWholeComponentIncludingTheStartPixel)
{
    // A large snake-shaped component: deep fills must not exhaust any stack.
    std::vector<std::pair<int, int>> pixels;
    for (int r = 1; r <= 478; ++r)
        for (int c = 1; c <= 638; ++c)
            if (r % 4 != 0 || (r % 8 == 0 ? c == 638 : c == 1))
                pixels.push_back({r, c});
    std::vector<double> mask = MaskWith(pixels), labels(kFramePixels, 0.0);
    TMarkerTable table{};
    TFillStack stack;
    LabelMarkers(mask, labels, table, stack);
    ASSERT_EQ(MarkerCountOf(table), 1);
    EXPECT_EQ(table[1].PixelCount, static_cast<int>(pixels.size()));
    EXPECT_EQ(At(labels, 1, 1), 1.0);
}

TEST(LabelMarkers, RejectsAMaskWithPixelsInTheOuterRing)
{
    // A foreground pixel in the outermost row or column, top, bottom, left or right, is rejected.
    for (auto px : std::vector<std::pair<int, int>>{{0, 5}, {479, 5}, {5, 0}, {5, 639}}) {
        std::vector<double> mask = MaskWith({px}), labels(kFramePixels, 0.0);
        TMarkerTable table{};
        TFillStack stack;
        EXPECT_THROW(LabelMarkers(mask, labels, table, stack), std::invalid_argument);
    }
}

TEST(SortMarkersByRow, KeepsTheQuicksortOrderOfEqualRows)
{
    // Worked by hand: the pivot of 1..4 is entry 2 (row 1); the first swap puts (1,40) ahead of (1,20),
    // which a stable sort would not.
    TMarkerTable t = TableOf({{2, 10}, {1, 20}, {2, 30}, {1, 40}});
    SortMarkersByRow(t, 1, 4);
    const std::pair<int, int> expected[] = {{1, 40}, {1, 20}, {2, 10}, {2, 30}};
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(t[k].Row, expected[k - 1].first) << k;
        EXPECT_EQ(t[k].Col, expected[k - 1].second) << k;
    }
}

TEST(SortMarkersByRow, MatchesThePlainQuicksortOnTablesWithManyEqualRows)
{
    std::mt19937 gen(5);
    for (int size : {2, 3, 17, 1000, 15000}) {
        // Rows drawn from 0..size/10 + 1 give many ties, and Col = k tells tied entries apart, so
        // the comparison checks the order among equals too.
        std::uniform_int_distribution<int> row(0, size / 10 + 1);
        TMarkerTable a{};
        for (int k = 1; k <= size; ++k)
            a[k] = {row(gen), k, k % 7, k % 2};
        TMarkerTable b = a;
        SortMarkersByRow(a, 1, size);
        ref::Sort(b, 1, size);
        EXPECT_TRUE(a == b) << size;
    }
    TMarkerTable t{};
    // A start index of 0 and an end of 15001 are rejected; the empty range 1..0 is accepted and
    // does nothing.
    EXPECT_THROW(SortMarkersByRow(t, 0, 5), std::invalid_argument);
    EXPECT_THROW(SortMarkersByRow(t, 1, 15001), std::invalid_argument);
    EXPECT_NO_THROW(SortMarkersByRow(t, 1, 0));
}

TEST(RoundHalfEven, RoundsTiesToTheEvenNeighbour)
{
    // Numerator, denominator, expected: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, 3.5 -> 4, and -0.5 -> 0,
    // -1.5 -> -2; non-ties such as 5/3 and -5/3 go to the nearest integer.
    const int64_t cases[][3] = {{1, 2, 0}, {3, 2, 2},  {5, 2, 2},   {7, 2, 4},   {5, 3, 2},
                                {4, 3, 1}, {-1, 2, 0}, {-3, 2, -2}, {-5, 3, -2}, {0, 9, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfEven(c[0], c[1]), c[2]) << c[0] << "/" << c[1];
}
