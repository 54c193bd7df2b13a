// Frames and masks for the analysis tests.
#include "TestFrames.h"

#include <algorithm>
#include <cmath>

// Takes the given parameters and overrides only density and seed.
TSynthFrame SynthFrame(double density, uint64_t seed, TSynthParams params)
{
    params.DensityPerMm2 = density;
    params.Seed = seed;
    return GenerateEndothelium(params);
}

// Centres the field on column 320 using FieldWidth; a width of zero or less means the full 640
// columns. Example: FieldWidth 224 with margin 8 gives {216, 8, 423, 471}.
TRect FieldRect(const TSynthParams& p, int margin)
{
    const int half = p.FieldWidth > 0.0 ? static_cast<int>(p.FieldWidth / 2.0) : 320;
    return {std::max(0, 320 - half + margin), margin, std::min(639, 319 + half - margin), 479 - margin};
}

// Each pixel is the base level plus every spot's Gaussian at that point, so overlapping spots add;
// the sum is rounded to nearest and clamped to 0..255.
std::vector<uint8_t> SpotFrame(const std::vector<TSpot>& spots, double sigma, double level, double height)
{
    std::vector<uint8_t> grey(kFramePixels);
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            double v = level;
            for (const TSpot& s : spots)
                v +=
                    height * std::exp(-((y - s.Row) * (y - s.Row) + (x - s.Col) * (x - s.Col)) / (2.0 * sigma * sigma));
            grey[y * kFrameWidth + x] = static_cast<uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0));
        }
    return grey;
}

std::vector<double> MaskWith(const std::vector<std::pair<int, int>>& pixels)
{
    std::vector<double> mask(kFramePixels, 0.0);
    for (auto [r, c] : pixels)
        mask[r * kFrameWidth + c] = 255.0;
    return mask;
}

// The header is {n, n, n, 0}, and each marker gets a pixel count of 1. The table is left unsorted,
// so tests can feed Build or Sort any order.
TMarkerTable TableOf(const std::vector<std::pair<int, int>>& markers)
{
    TMarkerTable t{};
    const int n = static_cast<int>(markers.size());
    t[0] = {n, n, n, 0};
    for (int k = 1; k <= n; ++k)
        t[k] = {markers[k - 1].first, markers[k - 1].second, 1, 0};
    return t;
}
