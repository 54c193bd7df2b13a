// The focus figure: it falls as cells blur, noise and featureless pictures score below any frame of cells,
// the sharpest window lies on the cells, and the fast pass agrees with a plain transcription of the measure.
#include "FrameQuality.h"
#include "SynthEndothelium.h"
#include "TestFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TGrey = std::vector<uint8_t>;

// The predefined selection of the region page, 100 x 240 pixels.
constexpr int kWindowWidth = 100;
constexpr int kWindowHeight = 240;

// The frame blurred with a separable Gaussian of the given sigma (edges clamped), rounded back to grey levels.
TGrey Blurred(const TGrey& grey, double sigma)
{
    std::vector<double> picture(grey.begin(), grey.end());
    SynthBlur(picture, kFrameWidth, kFrameHeight, sigma);
    TGrey out(grey.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<uint8_t>(std::clamp(std::nearbyint(picture[i]), 0.0, 255.0));
    return out;
}

// A frame of cells as the generator draws them; the parameters not named are its defaults (a lit band 240
// pixels wide in the middle, noise of 2 grey levels, a slight blur).
struct TCells {
    const char* Name;
    double Density; // cells/mm²
    uint64_t Seed;
    double Contrast = 1.0;
    double Noise = 2.0;
    double FieldWidth = 240.0;
};

TGrey CellFrame(const TCells& c)
{
    TSynthParams p;
    p.Contrast = c.Contrast;
    p.Noise = c.Noise;
    p.FieldWidth = c.FieldWidth;
    return SynthFrame(c.Density, c.Seed, p).Grey;
}

// Frames of cells from large to small, bright and faint, clean and noisy.
const TCells kCellFrames[] = {
    {"large", 1000, 2},
    {"normal", 2500, 1},
    {"dense", 3400, 3},
    {"very dense, faint, noisy", 3800, 4, 0.5, 4.0},
    {"whole frame lit, noisy", 2000, 5, 1.0, 6.0, 0.0},
    {"faint, very noisy", 1500, 6, 0.4, 8.0},
    {"normal, faint", 2500, 8, 0.3},
};

// Pure noise of the generator's Gaussian source around one grey level (a flat field with noise only).
TGrey GaussianNoise(double level, double sigma, uint64_t seed)
{
    TSynthParams p;
    p.Contrast = 0.0;
    p.BorderLevel = level;
    p.Noise = sigma;
    p.Blur = 0.0;
    p.Illumination = 0.0;
    p.FieldWidth = 0.0;
    return SynthFrame(2500, seed, p).Grey;
}

TGrey UniformNoise(uint32_t seed, bool binary)
{
    std::mt19937 random(seed);
    TGrey grey(kFramePixels);
    for (uint8_t& v : grey)
        v = binary ? ((random() & 1u) ? 255 : 0) : static_cast<uint8_t>(random() & 0xffu);
    return grey;
}

// A grey ramp of `levels` across the frame in the direction (dx, dy).
TGrey Gradient(double dx, double dy, double levels)
{
    TGrey grey(kFramePixels);
    const double span = std::abs(dx) * (kFrameWidth - 1) + std::abs(dy) * (kFrameHeight - 1);
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
            grey[y * kFrameWidth + x] = static_cast<uint8_t>(std::nearbyint(
                (255.0 - levels) / 2.0 + levels * ((dx < 0 ? kFrameWidth - 1 - x : x) * std::abs(dx) + y * dy) / span));
    return grey;
}

TGrey Flat(uint8_t level) { return TGrey(kFramePixels, level); }

// The measure transcribed plainly, in doubles: both Gaussians across then down every pixel at least their
// reach from the frame's edge, the second difference across both axes, and the structure energy per pixel
// (0 nearer the edge).
struct TReference {
    std::vector<double> Energy = std::vector<double>(kFramePixels, 0.0);

    explicit TReference(const TGrey& grey)
    {
        // A sampled Gaussian over 3 sigma, summing to 1, rounded to 1/65536 with the centre taking the rest.
        const auto taps = [](double sigma) {
            const int reach = static_cast<int>(std::ceil(3.0 * sigma));
            std::vector<double> t(2 * reach + 1);
            double sum = 0.0;
            for (int i = -reach; i <= reach; ++i)
                sum += t[i + reach] = std::exp(-0.5 * i * i / (sigma * sigma));
            double rest = 1.0;
            for (int i = -reach; i <= reach; ++i)
                if (i != 0)
                    rest -= t[i + reach] = std::nearbyint(t[i + reach] / sum * 65536.0) / 65536.0;
            t[reach] = rest;
            return t;
        };
        const std::vector<double> inner = taps(kQualityInnerSigma);
        const std::vector<double> outer = taps(kQualityOuterSigma);
        const int reach = static_cast<int>(outer.size() / 2);
        const auto blur = [&grey](const std::vector<double>& t) {
            const int r = static_cast<int>(t.size() / 2);
            std::vector<double> across(kFramePixels, 0.0), out(kFramePixels, 0.0);
            for (int y = 0; y < kFrameHeight; ++y)
                for (int x = r; x < kFrameWidth - r; ++x)
                    for (int i = -r; i <= r; ++i)
                        across[y * kFrameWidth + x] += t[i + r] * grey[y * kFrameWidth + x + i];
            for (int y = r; y < kFrameHeight - r; ++y)
                for (int x = 0; x < kFrameWidth; ++x)
                    for (int i = -r; i <= r; ++i)
                        out[y * kFrameWidth + x] += t[i + r] * across[(y + i) * kFrameWidth + x];
            return out;
        };
        const std::vector<double> a = blur(inner), b = blur(outer);
        double gain = 0.0; // the sum of the squared taps of the 2-D band-pass
        for (int i = -reach; i <= reach; ++i)
            for (int j = -reach; j <= reach; ++j) {
                const auto tap = [&](const std::vector<double>& t, int k) {
                    const int r = static_cast<int>(t.size() / 2);
                    return std::abs(k) <= r ? t[k + r] : 0.0;
                };
                const double h = tap(inner, i) * tap(inner, j) - tap(outer, i) * tap(outer, j);
                gain += h * h;
            }
        Gain = gain;
        const auto at = [&grey](int y, int x) { return static_cast<double>(grey[y * kFrameWidth + x]); };
        for (int y = reach; y < kFrameHeight - reach; ++y)
            for (int x = reach; x < kFrameWidth - reach; ++x) {
                const double band = a[y * kFrameWidth + x] - b[y * kFrameWidth + x];
                double second = 0.0;
                const int weights[3] = {1, -2, 1};
                for (int i = -1; i <= 1; ++i)
                    for (int j = -1; j <= 1; ++j)
                        second += weights[i + 1] * weights[j + 1] * at(y + i, x + j);
                Energy[y * kFrameWidth + x] = band * band - kQualityNoiseAllowance * gain / 36.0 * second * second;
            }
        double greySum = 0.0, energy = 0.0;
        for (int y = kQualityRegionTop; y <= kQualityRegionBottom; ++y)
            for (int x = kQualityRegionLeft; x <= kQualityRegionRight; ++x) {
                greySum += at(y, x);
                energy += Energy[y * kFrameWidth + x];
            }
        const double pixels =
            (kQualityRegionRight - kQualityRegionLeft + 1.0) * (kQualityRegionBottom - kQualityRegionTop + 1.0);
        Score = 100.0 * std::sqrt(std::max(energy / pixels, 0.0)) / std::max(greySum / pixels, kQualityMinMeanGrey);
    }

    // The structure energy of the window of w x h pixels whose top-left pixel is (left, top).
    double WindowEnergy(int left, int top, int w, int h) const
    {
        double sum = 0.0;
        for (int y = top; y < top + h; ++y)
            for (int x = left; x < left + w; ++x)
                sum += Energy[y * kFrameWidth + x];
        return sum;
    }

    double Gain = 0.0;
    double Score = 0.0;
};

} // namespace

// Every step of blur, sigma 1 to 4 pixels, lowers the score of every kind of frame of cells.
TEST(FrameQuality, MeasurementTrustScoreFallsAsThePictureBlurs)
{
    TFrameQualityMeter meter;
    for (const TCells& c : kCellFrames) {
        const TGrey sharp = CellFrame(c);
        double previous = meter.Score(sharp);
        EXPECT_GT(previous, 0.0) << c.Name;
        for (const double sigma : {1.0, 2.0, 3.0, 4.0}) {
            const double score = meter.Score(Blurred(sharp, sigma));
            EXPECT_LT(score, previous) << c.Name << ", sigma " << sigma;
            previous = score;
        }
    }
}

// Pure noise of any strength, flat fields, smooth gradients and heavily blurred cells all score below the
// faintest frame of cells; the noise and the flat fields score 0.
TEST(FrameQuality, MeasurementTrustNoiseGradientAndDefocusScoreBelowEveryFrameOfCells)
{
    TFrameQualityMeter meter;
    double faintest = HUGE_VAL;
    for (const TCells& c : kCellFrames)
        faintest = std::min(faintest, meter.Score(CellFrame(c)));

    struct Case {
        std::string Name;
        TGrey Grey;
        bool Zero; // no structure at all: the score is exactly 0
    };
    std::vector<Case> cases;
    for (const uint32_t seed : {1u, 2u, 3u}) {
        cases.push_back({"uniform noise 0..255, seed " + std::to_string(seed), UniformNoise(seed, false), true});
        cases.push_back({"black and white noise, seed " + std::to_string(seed), UniformNoise(seed, true), true});
    }
    for (const auto& [level, sigma] : {std::pair{128.0, 3.0}, {128.0, 20.0}, {128.0, 45.0}, {40.0, 10.0}})
        cases.push_back({"Gaussian noise " + std::to_string(sigma) + " around " + std::to_string(level),
                         GaussianNoise(level, sigma, 7), true});
    cases.push_back({"flat grey", Flat(128), true});
    cases.push_back({"flat black", Flat(0), true});
    cases.push_back({"gradient across", Gradient(1.0, 0.0, 255.0), false});
    cases.push_back({"gradient down", Gradient(0.0, 1.0, 255.0), false});
    cases.push_back({"diagonal gradient", Gradient(1.0, 1.0, 200.0), false});
    cases.push_back({"gradient back across", Gradient(-1.0, 0.0, 100.0), false});
    for (const TCells& c : kCellFrames)
        cases.push_back({std::string(c.Name) + " out of focus (sigma 8)", Blurred(CellFrame(c), 8.0), false});

    for (const Case& c : cases) {
        const double score = meter.Score(c.Grey);
        EXPECT_LT(score, faintest) << c.Name;
        EXPECT_GE(score, 0.0) << c.Name;
        if (c.Zero) {
            EXPECT_EQ(score, 0.0) << c.Name;
        }
    }
}

// With cells on one side only and a flat or blurred picture on the other, the sharpest window lies wholly
// on the cells; on the generator's usual frame it lies in the lit band.
TEST(FrameQuality, MeasurementTrustTheBestWindowLiesOnTheCells)
{
    enum class TOther { Flat, Blurred };
    struct Case {
        double Density;
        uint64_t Seed;
        bool CellsLeft;
        TOther Other;
    };
    const Case cases[] = {
        {2000, 1, true, TOther::Flat},     {2000, 1, false, TOther::Flat},    {2000, 1, true, TOther::Blurred},
        {2000, 1, false, TOther::Blurred}, {3400, 2, true, TOther::Flat},     {1000, 3, false, TOther::Flat},
        {3000, 4, true, TOther::Blurred},  {1200, 5, false, TOther::Blurred},
    };
    TFrameQualityMeter meter;
    for (const Case& c : cases) {
        TSynthParams p;
        p.FieldWidth = 0.0;   // cells over the whole frame,
        p.Illumination = 0.0; // evenly lit, so no side is favoured by its light
        const TGrey cells = SynthFrame(c.Density, c.Seed, p).Grey;
        const TGrey blurred = Blurred(cells, 4.0);
        TGrey grey = cells;
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x = 0; x < kFrameWidth; ++x)
                if ((x < kFrameWidth / 2) != c.CellsLeft)
                    grey[y * kFrameWidth + x] = c.Other == TOther::Flat ? 128 : blurred[y * kFrameWidth + x];
        const TFrameQuality q = meter.Assess(grey, kWindowWidth, kWindowHeight);
        const int left = q.BestX - kWindowWidth / 2, right = q.BestX + kWindowWidth / 2;
        const std::string what = std::to_string(c.Density) + " cells/mm², seed " + std::to_string(c.Seed) +
                                 (c.CellsLeft ? ", cells left" : ", cells right") +
                                 (c.Other == TOther::Flat ? ", flat" : ", blurred") + ": centre " +
                                 std::to_string(q.BestX) + "," + std::to_string(q.BestY);
        if (c.CellsLeft) {
            EXPECT_GE(left, 0) << what;
            EXPECT_LE(right, kFrameWidth / 2) << what;
        } else {
            EXPECT_GE(left, kFrameWidth / 2) << what;
            EXPECT_LE(right, kFrameWidth) << what;
        }
        EXPECT_GE(q.BestY - kWindowHeight / 2, 0) << what;
        EXPECT_LE(q.BestY + kWindowHeight / 2, kFrameHeight) << what;
    }

    // The usual frame: cells in a band 240 pixels wide in the middle, whose light fades over 16 more pixels on
    // either side, dark outside.
    for (const TCells& c : kCellFrames) {
        if (c.FieldWidth == 0.0)
            continue;
        const TFrameQuality q = meter.Assess(CellFrame(c), kWindowWidth, kWindowHeight);
        EXPECT_GE(q.BestX - kWindowWidth / 2, 320 - 120 - 16) << c.Name << ": " << q.BestX;
        EXPECT_LE(q.BestX + kWindowWidth / 2, 320 + 120 + 16) << c.Name << ": " << q.BestX;
    }
}

// The one-pass measure against the plain transcription: the same score but for the order of the sums, the same noise
// gain, and a best window whose energy is the largest of all windows on the grid. The whole-frame pass gives
// the central region the same score as the pass over that region alone, bit for bit.
TEST(FrameQuality, MeasurementTrustAgreesWithAPlainTranscription)
{
    struct Case {
        const char* Name;
        TGrey Grey;
        int Width, Height;
    };
    const Case cases[] = {
        {"normal cells, predefined window", CellFrame(kCellFrames[1]), kWindowWidth, kWindowHeight},
        {"dense cells, small square", CellFrame(kCellFrames[2]), 64, 64},
        {"large cells, wide window", CellFrame(kCellFrames[0]), 400, 100},
        {"noisy whole frame, predefined window", CellFrame(kCellFrames[4]), kWindowWidth, kWindowHeight},
    };
    TFrameQualityMeter meter;
    for (const Case& c : cases) {
        const TReference reference(c.Grey);
        EXPECT_NEAR(meter.NoiseGain(), reference.Gain, 1e-12) << c.Name;
        const double score = meter.Score(c.Grey);
        EXPECT_NEAR(score, reference.Score, 1e-9 * reference.Score) << c.Name;
        const TFrameQuality q = meter.Assess(c.Grey, c.Width, c.Height);
        EXPECT_EQ(q.Score, score) << c.Name;
        EXPECT_EQ(q.Score, FrameQualityScore(c.Grey)) << c.Name;
        EXPECT_EQ(q, AssessFrame(c.Grey, c.Width, c.Height)) << c.Name;

        // The windows sizes are multiples of the grid here, so every window the meter compared is one of these.
        double best = -HUGE_VAL;
        for (int top = 0; top + c.Height <= kFrameHeight; top += kQualityBlock)
            for (int left = 0; left + c.Width <= kFrameWidth; left += kQualityBlock)
                best = std::max(best, reference.WindowEnergy(left, top, c.Width, c.Height));
        const double chosen = reference.WindowEnergy(q.BestX - c.Width / 2, q.BestY - c.Height / 2, c.Width, c.Height);
        EXPECT_GE(chosen, best - 1e-9 * std::abs(best)) << c.Name << ": " << q.BestX << "," << q.BestY;
    }
}

// The score is a contrast relative to the brightness: the same cells exposed dimmer score the same, until the
// region's mean falls below the floor, which then stands for the brightness.
TEST(FrameQuality, MeasurementTrustADimmerExposureOfTheSameCellsScoresTheSame)
{
    const auto regionMean = [](const TGrey& grey) {
        double sum = 0.0;
        for (int y = kQualityRegionTop; y <= kQualityRegionBottom; ++y)
            for (int x = kQualityRegionLeft; x <= kQualityRegionRight; ++x)
                sum += grey[y * kFrameWidth + x];
        return sum /
               ((kQualityRegionRight - kQualityRegionLeft + 1.0) * (kQualityRegionBottom - kQualityRegionTop + 1.0));
    };
    struct Case {
        double Gain;
        bool BelowFloor;
    };
    const Case cases[] = {{0.8, false}, {0.5, false}, {0.4, false}, {0.15, true}};
    TFrameQualityMeter meter;
    for (const TCells& c : {kCellFrames[1], kCellFrames[2]}) {
        const TGrey full = CellFrame(c);
        const double score = meter.Score(full);
        for (const Case& k : cases) {
            TGrey dim(full.size());
            std::transform(full.begin(), full.end(), dim.begin(),
                           [&k](uint8_t v) { return static_cast<uint8_t>(std::nearbyint(v * k.Gain)); });
            const double mean = regionMean(dim);
            ASSERT_EQ(mean < kQualityMinMeanGrey, k.BelowFloor) << c.Name << " x " << k.Gain << ": mean " << mean;
            const double expected = score * mean / std::max(mean, kQualityMinMeanGrey);
            EXPECT_NEAR(meter.Score(dim), expected, 0.02 * expected) << c.Name << " x " << k.Gain;
        }
    }
}

// A frame that is not 640x480 grey bytes, or a window outside 1..640 x 1..480, is refused; the extreme
// windows are measured, the whole frame's window centred on the frame.
TEST(FrameQuality, MeasurementTrustRefusesAFrameOrWindowOfTheWrongSize)
{
    const TGrey frame = CellFrame(kCellFrames[1]);
    const TGrey shortFrame(kFramePixels - 1, 100), longFrame(kFramePixels + 1, 100);
    TFrameQualityMeter meter;
    EXPECT_THROW(meter.Score(shortFrame), std::invalid_argument);
    EXPECT_THROW(meter.Score(longFrame), std::invalid_argument);
    EXPECT_THROW(FrameQualityScore({}), std::invalid_argument);
    EXPECT_THROW(meter.Assess(shortFrame, kWindowWidth, kWindowHeight), std::invalid_argument);

    struct Case {
        int Width, Height;
        bool Valid;
    };
    const Case cases[] = {{0, 240, false},   {100, 0, false}, {-1, 240, false}, {641, 240, false},
                          {100, 481, false}, {1, 1, true},    {640, 480, true}, {3, 5, true}};
    for (const Case& c : cases) {
        if (!c.Valid) {
            EXPECT_THROW(meter.Assess(frame, c.Width, c.Height), std::invalid_argument) << c.Width << "x" << c.Height;
            continue;
        }
        const TFrameQuality q = meter.Assess(frame, c.Width, c.Height);
        EXPECT_GE(q.BestX, 0) << c.Width << "x" << c.Height;
        EXPECT_LE(q.BestX, kFrameWidth) << c.Width << "x" << c.Height;
        EXPECT_GE(q.BestY, 0) << c.Width << "x" << c.Height;
        EXPECT_LE(q.BestY, kFrameHeight) << c.Width << "x" << c.Height;
    }
    EXPECT_EQ(meter.Assess(frame, kFrameWidth, kFrameHeight), (TFrameQuality{meter.Score(frame), 320, 240}));
    // Nothing to choose between the windows: the one nearest the middle of the frame on the grid.
    const TFrameQuality flat = meter.Assess(Flat(90), kWindowWidth, kWindowHeight);
    EXPECT_LE(std::abs(flat.BestX - kFrameWidth / 2), kQualityBlock / 2) << flat.BestX;
    EXPECT_LE(std::abs(flat.BestY - kFrameHeight / 2), kQualityBlock / 2) << flat.BestY;
}
