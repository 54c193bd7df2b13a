// Detection and tessellation on synthetic endothelium with known cells, and the generator itself.
#include "TestFrames.h"
#include "UBCellFinder.h"
#include "VoronoiDistMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

struct TMatch {
    int Cells = 0;      // true cells wholly inside the selection
    int ExactlyOne = 0; // of those, cells holding exactly one marker
    int Near = 0;       // of those single markers, within 2 pixels of the true centre
};

// Gives every marker to the true cell whose centre is nearest, then counts the markers of each true cell
// that lies inside the selection by at least half a cell.
TMatch MatchMarkers(const TSynthFrame& f, const TMarkerTable& m, const TRect& r, double pitch)
{
    std::vector<int> count(f.Cells.size(), 0);
    std::vector<double> distance(f.Cells.size(), 0.0);
    for (int k = 1; k <= m[0].Row; ++k) {
        std::size_t best = 0;
        double bestD = 1e18;
        for (std::size_t c = 0; c < f.Cells.size(); ++c) {
            const double dr = f.Cells[c].Row - m[k].Row, dc = f.Cells[c].Col - m[k].Col;
            if (dr * dr + dc * dc < bestD) {
                bestD = dr * dr + dc * dc;
                best = c;
            }
        }
        ++count[best];
        distance[best] = std::sqrt(bestD);
    }
    TMatch match;
    const double inset = pitch / 2.0;
    for (std::size_t c = 0; c < f.Cells.size(); ++c) {
        const TSynthCell& cell = f.Cells[c];
        if (!cell.InField || cell.Row < r.Top + inset || cell.Row > r.Bottom - inset || cell.Col < r.Left + inset ||
            cell.Col > r.Right - inset)
            continue;
        ++match.Cells;
        if (count[c] == 1) {
            ++match.ExactlyOne;
            match.Near += distance[c] <= 2.0;
        }
    }
    return match;
}

} // namespace

// At normal sensitivity on a clean frame, nearly every true cell inside the selection gets exactly one marker
// near its centre. Tolerance: at least 98% of the cells with exactly one marker, and 95% of those markers
// within 2 pixels of the true centroid.
TEST(EndToEnd, OneMarkerPerTrueCellAtNormalSensitivity)
{
    struct Case {
        const char* name;
        double density;
        uint64_t seed;
        double variation;
    };
    const Case cases[] = {
        {"normal 1", 2500, 1, 0.15}, {"normal 2", 2500, 2, 0.15}, {"normal, irregular", 2500, 3, 0.3},
        {"dense", 3400, 4, 0.15},    {"sparse", 1500, 5, 0.15},
    };
    for (const Case& c : cases) {
        TSynthParams params;
        params.SizeVariation = c.variation;
        const TSynthFrame f = SynthFrame(c.density, c.seed, params);
        const TRect r = FieldRect(params);
        TCMFinder finder(f.Grey);
        finder.FindMarkers(kDefaultSmoothPasses, kSensitivityNormal, r.Left, r.Top, r.Right, r.Bottom);
        params.DensityPerMm2 = c.density;
        const TMatch match = MatchMarkers(f, finder.Markers(), r, SynthPitch(params));
        ASSERT_GT(match.Cells, 300) << c.name;
        EXPECT_GE(match.ExactlyOne, 0.98 * match.Cells) << c.name;
        EXPECT_GE(match.Near, 0.95 * match.ExactlyOne) << c.name;

        // The tessellation of those markers keeps most cells, each of a plausible size.
        auto matrix = std::make_unique<TDistMatrix>(finder.Markers());
        matrix->Build();
        const double expectedArea = 1.0 / (c.density * params.MmPerPixel * params.MmPerPixel);
        int kept = 0;
        double area = 0.0;
        for (int k = 1; k <= matrix->MarkerCount(); ++k)
            if (matrix->Cells()[k].Area > 0 && matrix->Cells()[k].Col > r.Left && matrix->Cells()[k].Col < r.Right) {
                ++kept;
                area += matrix->Cells()[k].Area;
            }
        ASSERT_GT(kept, 0.9 * match.Cells) << c.name;
        EXPECT_NEAR(area / kept, expectedArea, 0.05 * expectedArea) << c.name;
    }
}

TEST(SynthEndothelium, SeedRepeatsTheFrameAndDensitySetsTheCellSize)
{
    const TSynthFrame a = SynthFrame(2500, 9), b = SynthFrame(2500, 9), c = SynthFrame(2500, 10);
    EXPECT_EQ(a.Grey, b.Grey);
    EXPECT_NE(a.Grey, c.Grey);
    ASSERT_EQ(a.Grey.size(), static_cast<std::size_t>(kFramePixels));
    for (double density : {1500.0, 2500.0, 3400.0}) {
        TSynthParams p;
        p.DensityPerMm2 = density;
        const TSynthFrame f = GenerateEndothelium(p);
        double area = 0.0;
        int whole = 0;
        for (const TSynthCell& cell : f.Cells)
            if (cell.Whole) {
                area += cell.Area;
                ++whole;
            }
        const double expected = 1.0 / (density * p.MmPerPixel * p.MmPerPixel);
        EXPECT_NEAR(area / whole, expected, 0.03 * expected) << density;
    }
    // The default is the instrument's magnification: about 140 pixels per cell.
    const TSynthParams defaults;
    EXPECT_NEAR(1.0 / (defaults.DensityPerMm2 * defaults.MmPerPixel * defaults.MmPerPixel), 140.0, 5.0);
}

TEST(SynthEndothelium, RejectsParametersOutOfRange)
{
    auto with = [](auto change) {
        TSynthParams p;
        change(p);
        return p;
    };
    const TSynthParams bad[] = {
        with([](TSynthParams& p) { p.DensityPerMm2 = 0; }),   with([](TSynthParams& p) { p.MmPerPixel = -1; }),
        with([](TSynthParams& p) { p.SizeVariation = 0.5; }), with([](TSynthParams& p) { p.Noise = -1; }),
        with([](TSynthParams& p) { p.Width = 0; }),           with([](TSynthParams& p) { p.Illumination = 1.0; }),
        with([](TSynthParams& p) { p.DensityPerMm2 = 1e9; }),
    };
    for (const TSynthParams& p : bad)
        EXPECT_THROW(GenerateEndothelium(p), std::invalid_argument);
}
