// The detection as a whole: identical to the plain transcription, and its behaviour at the frame border.
#include "Reference.h"
#include "TestFrames.h"
#include "UBCellFinder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

bool SameBits(std::span<const double> a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), b.size() * sizeof(double)) == 0;
}

} // namespace

TEST(TCMFinder, MatchesThePlainTranscriptionBitForBit)
{
    struct Case {
        const char* name;
        double density;
        uint64_t seed;
        double noise;
        double sensitivity;
        int passes;
    };
    const Case cases[] = {
        {"normal", 2500, 1, 2.0, kSensitivityNormal, 5},    {"normal, low", 2500, 2, 2.0, kSensitivityLow, 5},
        {"dense, high", 3400, 3, 2.0, kSensitivityHigh, 5}, {"sparse", 1500, 4, 2.0, kSensitivityNormal, 5},
        {"noisy", 2500, 5, 8.0, kSensitivityHigh, 5},       {"one pass", 2500, 6, 2.0, kSensitivityNormal, 0},
    };
    for (const Case& c : cases) {
        TSynthParams params;
        params.Noise = c.noise;
        const TSynthFrame f = SynthFrame(c.density, c.seed, params);
        const TRect r = FieldRect(params);
        TCMFinder finder(f.Grey);
        finder.FindMarkers(c.passes, c.sensitivity, r.Left, r.Top, r.Right, r.Bottom);
        const auto expected = ref::FindMarkers(f.Grey, c.passes, c.sensitivity, r.Left, r.Top, r.Right, r.Bottom);
        EXPECT_TRUE(SameBits(finder.Source(), expected->Source)) << c.name;
        EXPECT_TRUE(SameBits(finder.Smoothed(), expected->Smoothed)) << c.name;
        EXPECT_TRUE(SameBits(finder.Laplace(), expected->Laplace)) << c.name;
        EXPECT_TRUE(SameBits(finder.Mask(), expected->Mask)) << c.name;
        EXPECT_TRUE(SameBits(finder.Labels(), expected->Labels)) << c.name;
        EXPECT_TRUE(finder.Markers() == expected->Markers) << c.name;
        EXPECT_GT(finder.MarkerCount(), 300) << c.name;
    }
}

TEST(TCMFinder, MarkersAreSortedByRowWithEqualRowsInQuicksortOrder)
{
    const TSynthFrame f = SynthFrame(2500, 11);
    TCMFinder finder(f.Grey);
    finder.FindMarkers(kDefaultSmoothPasses, kSensitivityNormal, 210, 10, 430, 470);
    const TMarkerTable& m = finder.Markers();
    const int n = finder.MarkerCount();
    int sameRowOutOfColumnOrder = 0;
    for (int k = 2; k <= n; ++k) {
        ASSERT_LE(m[k - 1].Row, m[k].Row);
        sameRowOutOfColumnOrder += m[k - 1].Row == m[k].Row && m[k - 1].Col > m[k].Col;
    }
    // The order of equal rows is the quicksort's, not the columns': the frame has such pairs.
    EXPECT_GT(sameRowOutOfColumnOrder, 0);
}

TEST(TCMFinder, BorderBandRemovesWhatLiesInTheOuterNinePixels)
{
    // One spot well inside, one cut by the left border band, one wholly inside the band at the top.
    const std::vector<uint8_t> grey = SpotFrame({{200, 300}, {100, 9}, {3, 400}});
    TCMFinder finder(grey);
    finder.FindMarkers(kDefaultSmoothPasses, kSensitivityNormal, 0, 0, 639, 479);
    ASSERT_EQ(finder.MarkerCount(), 2);
    const TMarkerTable& m = finder.Markers();
    // Sorted by row: the cut spot first. Only its part right of column 8 counts, so its centroid moves right.
    EXPECT_EQ(m[1].Row, 100);
    EXPECT_GT(m[1].Col, 9);
    EXPECT_LT(m[1].PixelCount, m[2].PixelCount);
    EXPECT_EQ(m[2].Row, 200);
    EXPECT_EQ(m[2].Col, 300);
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
            if (y <= 8 || y >= 471 || x <= 8 || x >= 631) {
                ASSERT_EQ(finder.Labels()[y * kFrameWidth + x], 0.0) << y << "," << x;
            }
}

TEST(TCMFinder, UniformWindowFindsNoMarkers)
{
    // A flat selection on a frame that has spots elsewhere: the stretch gives a zero plane.
    std::vector<uint8_t> grey = SpotFrame({{100, 100}, {300, 500}}, 3.0, 40.0);
    TCMFinder finder(grey);
    finder.FindMarkers(kDefaultSmoothPasses, kSensitivityHigh, 250, 250, 300, 300);
    EXPECT_EQ(finder.MarkerCount(), 0);
    for (double v : finder.Source())
        ASSERT_EQ(v, 0.0);
}

TEST(TCMFinder, RejectsBadInput)
{
    EXPECT_THROW(TCMFinder(std::vector<uint8_t>(640 * 479)), std::invalid_argument);
    const std::vector<uint8_t> grey(kFramePixels, 100);
    TCMFinder finder(grey);
    EXPECT_THROW(finder.FindMarkers(-1, kSensitivityNormal, 0, 0, 10, 10), std::invalid_argument);
    EXPECT_THROW(finder.FindMarkers(5, std::nan(""), 0, 0, 10, 10), std::invalid_argument);
    EXPECT_THROW(finder.FindMarkers(5, kSensitivityNormal, 10, 0, 5, 10), std::invalid_argument);
    EXPECT_THROW(finder.FindMarkers(5, kSensitivityNormal, 0, 0, 640, 10), std::invalid_argument);
}
