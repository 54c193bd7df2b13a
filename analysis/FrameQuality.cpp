// The focus figure of a frame and the search for its sharpest window (see FrameQuality.h for the measure).
#include "FrameQuality.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// The taps 0..radius of a sampled Gaussian over -radius..radius, summing to 1; taps past the Gaussian's own
// reach of 3 sigma are 0. Each is rounded to a multiple of 1 / kTapUnit and the centre takes what the rounding
// left, so the taps sum to exactly 1: a tap times a grey level and their sums across a row are exact in a
// float, and their sums down the columns exact in a double, so a flat field filters to exactly 0 and the
// result does not depend on the order of the sums.
constexpr double kTapUnit = 65536.0;

std::vector<float> GaussianTaps(double sigma, int radius)
{
    const int reach = static_cast<int>(std::ceil(3.0 * sigma));
    std::vector<double> taps(radius + 1, 0.0);
    double sum = 0.0;
    for (int i = 0; i <= reach; ++i) {
        taps[i] = std::exp(-0.5 * i * i / (sigma * sigma));
        sum += i == 0 ? taps[i] : 2.0 * taps[i];
    }
    std::vector<float> out(radius + 1, 0.0f);
    double rest = 1.0;
    for (int i = 1; i <= radius; ++i) {
        out[i] = static_cast<float>(std::nearbyint(taps[i] / sum * kTapUnit) / kTapUnit);
        rest -= 2.0 * out[i];
    }
    out[0] = static_cast<float>(rest);
    return out;
}

// The sum over -radius..radius of a[|i|] * b[|i|].
double SymmetricDot(const std::vector<float>& a, const std::vector<float>& b)
{
    double sum = static_cast<double>(a[0]) * b[0];
    for (std::size_t i = 1; i < a.size(); ++i)
        sum += 2.0 * static_cast<double>(a[i]) * b[i];
    return sum;
}

void RequireFrame(std::span<const uint8_t> grey)
{
    if (grey.size() != static_cast<std::size_t>(kFramePixels))
        throw std::invalid_argument("FrameQuality: the frame must hold 640x480 grey bytes");
}

// One row filtered across by the symmetric taps, for columns x0..x1-1 (taps must stay inside the row).
void FilterAcross(const uint8_t* row, const std::vector<float>& taps, float* out, int x0, int x1)
{
    const int radius = static_cast<int>(taps.size()) - 1;
    for (int x = x0; x < x1; ++x)
        out[x] = taps[0] * static_cast<float>(row[x]);
    for (int i = 1; i <= radius; ++i) {
        const float k = taps[i];
        if (k == 0.0f)
            break;
        for (int x = x0; x < x1; ++x)
            out[x] += k * (static_cast<float>(row[x - i]) + static_cast<float>(row[x + i]));
    }
}

} // namespace

TFrameQualityMeter::TFrameQualityMeter()
{
    FRadius = static_cast<int>(std::ceil(3.0 * kQualityOuterSigma));
    FInner = GaussianTaps(kQualityInnerSigma, FRadius);
    FOuter = GaussianTaps(kQualityOuterSigma, FRadius);
    // The 2-D band-pass is inner x inner - outer x outer; both are separable, so the sum of its squared taps is
    // (Σ inner²)² - 2 (Σ inner·outer)² + (Σ outer²)².
    const double ii = SymmetricDot(FInner, FInner);
    const double io = SymmetricDot(FInner, FOuter);
    const double oo = SymmetricDot(FOuter, FOuter);
    FNoiseGain = ii * ii - 2.0 * io * io + oo * oo;
    const std::size_t ring = static_cast<std::size_t>(2 * FRadius + 1) * kFrameWidth;
    FRingInner.assign(ring, 0.0f);
    FRingOuter.assign(ring, 0.0f);
    FBand.assign(2 * kFrameWidth, 0.0);
    FBlocks.assign(static_cast<std::size_t>(kBlockRows) * kBlockColumns, 0.0);
    FIntegral.assign(static_cast<std::size_t>(kBlockRows + 1) * (kBlockColumns + 1), 0.0);
}

void TFrameQualityMeter::MeasureBlocks(std::span<const uint8_t> grey, int x0, int y0, int x1, int y1)
{
    for (int by = y0 / kQualityBlock; by < y1 / kQualityBlock; ++by)
        std::fill_n(FBlocks.begin() + by * kBlockColumns + x0 / kQualityBlock, (x1 - x0) / kQualityBlock, 0.0);
    const int r = FRadius;
    const int xlo = std::max(x0, r), xhi = std::min(x1, kFrameWidth - r);
    const int ylo = std::max(y0, r), yhi = std::min(y1, kFrameHeight - r);
    if (xlo >= xhi || ylo >= yhi)
        return;
    const int ringRows = 2 * r + 1;
    const uint8_t* g = grey.data();
    const auto ringRow = [&](std::vector<float>& ring, int y) { return ring.data() + (y % ringRows) * kFrameWidth; };
    const auto across = [&](int y) {
        FilterAcross(g + y * kFrameWidth, FInner, ringRow(FRingInner, y), xlo, xhi);
        FilterAcross(g + y * kFrameWidth, FOuter, ringRow(FRingOuter, y), xlo, xhi);
    };
    for (int y = ylo - r; y < ylo + r; ++y)
        across(y);
    // White noise of variance v gives the second difference across both axes a mean square of 36 v, and the
    // band-pass a mean square of v x its gain.
    const double noiseShare = kQualityNoiseAllowance * FNoiseGain / 36.0;
    double* const inner = FBand.data();
    double* const outer = FBand.data() + kFrameWidth;
    for (int y = ylo; y < yhi; ++y) {
        across(y + r);
        // Down the columns: each Gaussian over the rows y - r .. y + r of its ring.
        const float* ci = ringRow(FRingInner, y);
        const float* co = ringRow(FRingOuter, y);
        for (int x = xlo; x < xhi; ++x) {
            inner[x] = static_cast<double>(FInner[0]) * ci[x];
            outer[x] = static_cast<double>(FOuter[0]) * co[x];
        }
        for (int i = 1; i <= r; ++i) {
            const float* ui = ringRow(FRingInner, y - i);
            const float* di = ringRow(FRingInner, y + i);
            const float* uo = ringRow(FRingOuter, y - i);
            const float* dOuter = ringRow(FRingOuter, y + i);
            const double ki = FInner[i], ko = FOuter[i];
            for (int x = xlo; x < xhi; ++x) {
                inner[x] += ki * ui[x] + ki * di[x];
                outer[x] += ko * uo[x] + ko * dOuter[x];
            }
        }
        const uint8_t* up = g + (y - 1) * kFrameWidth;
        const uint8_t* mid = g + y * kFrameWidth;
        const uint8_t* down = g + (y + 1) * kFrameWidth;
        double* blocks = FBlocks.data() + (y / kQualityBlock) * kBlockColumns;
        for (int x = xlo; x < xhi; ++x) {
            const double band = inner[x] - outer[x];
            const int across1 = up[x - 1] - 2 * up[x] + up[x + 1];
            const int across2 = mid[x - 1] - 2 * mid[x] + mid[x + 1];
            const int across3 = down[x - 1] - 2 * down[x] + down[x + 1];
            const double second = across1 - 2 * across2 + across3;
            blocks[x / kQualityBlock] += band * band - noiseShare * (second * second);
        }
    }
}

double TFrameQualityMeter::RegionScore(std::span<const uint8_t> grey) const
{
    double energy = 0.0;
    for (int by = kQualityRegionTop / kQualityBlock; by <= kQualityRegionBottom / kQualityBlock; ++by)
        for (int bx = kQualityRegionLeft / kQualityBlock; bx <= kQualityRegionRight / kQualityBlock; ++bx)
            energy += FBlocks[by * kBlockColumns + bx];
    long long greySum = 0;
    for (int y = kQualityRegionTop; y <= kQualityRegionBottom; ++y)
        for (int x = kQualityRegionLeft; x <= kQualityRegionRight; ++x)
            greySum += grey[y * kFrameWidth + x];
    const double pixels = static_cast<double>(kQualityRegionRight - kQualityRegionLeft + 1) *
                          (kQualityRegionBottom - kQualityRegionTop + 1);
    const double mean = std::max(static_cast<double>(greySum) / pixels, kQualityMinMeanGrey);
    return 100.0 * std::sqrt(std::max(energy / pixels, 0.0)) / mean;
}

double TFrameQualityMeter::Score(std::span<const uint8_t> grey)
{
    RequireFrame(grey);
    MeasureBlocks(grey, kQualityRegionLeft, kQualityRegionTop, kQualityRegionRight + 1, kQualityRegionBottom + 1);
    return RegionScore(grey);
}

TFrameQuality TFrameQualityMeter::Assess(std::span<const uint8_t> grey, int windowWidth, int windowHeight)
{
    RequireFrame(grey);
    if (windowWidth < 1 || windowWidth > kFrameWidth || windowHeight < 1 || windowHeight > kFrameHeight)
        throw std::invalid_argument("FrameQuality: the window must measure 1..640 x 1..480 pixels");
    MeasureBlocks(grey, 0, 0, kFrameWidth, kFrameHeight);
    TFrameQuality out;
    out.Score = RegionScore(grey);

    const int columns = kBlockColumns + 1;
    for (int by = 0; by < kBlockRows; ++by) {
        double row = 0.0;
        for (int bx = 0; bx < kBlockColumns; ++bx) {
            row += FBlocks[by * kBlockColumns + bx];
            FIntegral[(by + 1) * columns + bx + 1] = FIntegral[by * columns + bx + 1] + row;
        }
    }
    const int wide = std::clamp((windowWidth + kQualityBlock / 2) / kQualityBlock, 1, kBlockColumns);
    const int high = std::clamp((windowHeight + kQualityBlock / 2) / kQualityBlock, 1, kBlockRows);
    const int halfWidth = wide * kQualityBlock / 2, halfHeight = high * kQualityBlock / 2;
    double best = 0.0;
    long long bestDistance = 0;
    bool found = false;
    for (int by = 0; by + high <= kBlockRows; ++by)
        for (int bx = 0; bx + wide <= kBlockColumns; ++bx) {
            const double energy = FIntegral[(by + high) * columns + bx + wide] - FIntegral[by * columns + bx + wide] -
                                  FIntegral[(by + high) * columns + bx] + FIntegral[by * columns + bx];
            const int cx = bx * kQualityBlock + halfWidth, cy = by * kQualityBlock + halfHeight;
            const long long dx = cx - kFrameWidth / 2, dy = cy - kFrameHeight / 2;
            const long long distance = dx * dx + dy * dy;
            if (!found || energy > best || (energy == best && distance < bestDistance)) {
                found = true;
                best = energy;
                bestDistance = distance;
                out.BestX = cx;
                out.BestY = cy;
            }
        }
    return out;
}

namespace {

// The meter of the calling thread, made on its first use there.
TFrameQualityMeter& ThreadMeter()
{
    thread_local TFrameQualityMeter meter;
    return meter;
}

} // namespace

double FrameQualityScore(std::span<const uint8_t> grey) { return ThreadMeter().Score(grey); }

TFrameQuality AssessFrame(std::span<const uint8_t> grey, int windowWidth, int windowHeight)
{
    return ThreadMeter().Assess(grey, windowWidth, windowHeight);
}
