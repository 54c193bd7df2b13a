// Automatic pachymetry on small synthetic edge patterns, and the thickness it gives.
#include "Pachymetry.h"
#include "MarkerTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// A column-major grey frame whose value at (row, column) is profile(row, column).
std::vector<uint8_t> Transposed(const std::function<int(int, int)>& profile)
{
    std::vector<uint8_t> t(kFramePixels);
    for (int c = 0; c < kFrameWidth; ++c)
        for (int r = 0; r < kFrameHeight; ++r)
            t[static_cast<std::size_t>(c) * kFrameHeight + r] = static_cast<uint8_t>(profile(r, c));
    return t;
}

// Dark band, a step into a darker-than-100 band (X1 at the last dark column), then a grey band and a step
// from above 100 into a bright band (X2 at the last column before the bright one).
int Edges(int c, int dark, int bright)
{
    if (c <= dark)
        return 20;
    if (c <= dark + 100)
        return 80;
    if (c <= bright)
        return 150;
    return 250;
}

} // namespace

TEST(Pachymetry, FindsTheDarkAndTheBrightEdge)
{
    const TPachMarks marks = AutoPachymetry(Transposed([](int, int c) { return Edges(c, 199, 399); }));
    EXPECT_EQ(marks, (TPachMarks{199, 399, 200, true}));
    // The distance is signed: a bright edge left of the dark one gives a negative count.
    const TPachMarks reversed =
        AutoPachymetry(Transposed([](int, int c) { return c <= 150 ? (c <= 50 ? 150 : 250) : (c <= 300 ? 20 : 80); }));
    EXPECT_EQ(reversed, (TPachMarks{300, 50, -250, true}));
}

TEST(Pachymetry, FirstColumnWinsATieAndNoEdgeGivesColumnZero)
{
    // Rows 1..239 have the dark edge at 250 and rows 240..478 at 150 (239 rows each); row 479 is flat.
    const auto tie = Transposed([](int r, int c) {
        if (r == 479)
            return 60;
        return Edges(c, r < 240 ? 250 : 150, 630);
    });
    EXPECT_EQ(AutoPachymetry(tie).X1, 150);
    EXPECT_EQ(AutoPachymetry(Transposed([](int, int) { return 128; })), (TPachMarks{0, 0, 0}));
}

// The band means are rounded half to even: a bright band side of mean 100.5 rounds to 100, which is not
// above 100, so no bright edge is counted; 101.5 rounds to 102 and counts. A step of exactly 2 grey levels
// is not strong enough, even between bands that are bright enough on both sides.
TEST(Pachymetry, BandMeansRoundHalfToEvenAndWeakStepsDoNotCount)
{
    struct Case {
        int left[2];    // the ten columns before the step: nine of left[0] and one of left[1] at column 300
        int right;      // the columns after the step
        int expectedX2; // 0: no bright edge found
    };
    const Case cases[] = {
        {{100, 105}, 250, 0},   // sum 1005 -> 100.5 -> 100
        {{101, 106}, 250, 309}, // sum 1015 -> 101.5 -> 102
        {{219, 219}, 221, 0},   // step of 2 from above 100 into above 220
        {{218, 218}, 221, 309}, // step of 3 between the same bands
        {{150, 150}, 153, 0},   // step of 3, but the bright side averages 153
        {{150, 150}, 230, 309}, // a real bright edge
    };
    for (const Case& k : cases) {
        const auto t = Transposed([&](int, int c) {
            if (c < 300)
                return 60;
            if (c == 300)
                return k.left[1];
            if (c <= 309)
                return k.left[0];
            return k.right;
        });
        EXPECT_EQ(AutoPachymetry(t).X2, k.expectedX2) << k.left[0] << "/" << k.right;
    }
}

TEST(Pachymetry, ThicknessRoundsHalfToEven)
{
    EXPECT_EQ(PachThickness(200, 2.5), 500);
    EXPECT_EQ(PachThickness(1, 2.5), 2); // 2.5 -> 2
    EXPECT_EQ(PachThickness(3, 2.5), 8); // 7.5 -> 8
    EXPECT_EQ(PachThickness(-189, 2.5), -472);
    EXPECT_EQ(PachThickness(5, std::nan("")), 0);
}

TEST(Pachymetry, RejectsAFrameOfTheWrongSize)
{
    EXPECT_THROW(AutoPachymetry(std::vector<uint8_t>(100)), std::invalid_argument);
}
