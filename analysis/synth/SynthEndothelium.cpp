// Generator of synthetic endothelium frames: renders a jittered hexagonal Voronoi mosaic with a portable
// random source, so a seed gives the same frame on every machine.
#include "SynthEndothelium.h"

#include "SynthRandom.h"
#include "SynthShared.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

struct TSeed {
    double Row;
    double Col;
};

using Synth::Require;
using Synth::SmoothStep;

} // namespace

// Separable Gaussian: a horizontal pass into tmp, then a vertical pass back into img. Out-of-frame
// taps repeat the edge pixel. The kernel is normalised, so a flat image stays flat.
void SynthBlur(std::vector<double>& img, int w, int h, double sigma)
{
    if (sigma <= 0.0)
        return;
    // Radius is ceil(3 sigma) and at least 1. For example, sigma 1.2 gives radius 4 and 9 taps.
    const int radius = std::max(1, static_cast<int>(std::ceil(3.0 * sigma)));
    std::vector<double> kernel(2 * radius + 1);
    double sum = 0.0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[i + radius] = std::exp(-0.5 * i * i / (sigma * sigma));
    for (double& k : kernel)
        k /= sum;
    std::vector<double> tmp(img.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0.0;
            for (int i = -radius; i <= radius; ++i)
                s += kernel[i + radius] * img[y * w + std::clamp(x + i, 0, w - 1)];
            tmp[y * w + x] = s;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0.0;
            for (int i = -radius; i <= radius; ++i)
                s += kernel[i + radius] * tmp[std::clamp(y + i, 0, h - 1) * w + x];
            img[y * w + x] = s;
        }
}

double SynthPitch(const TSynthParams& p)
{
    // A hexagon with centre spacing p covers (sqrt 3 / 2) p squared, so p = sqrt(2A / sqrt 3). For
    // example, density 2500 per mm squared at 0.001 mm per pixel gives A = 400 pixels and pitch
    // about 21.5.
    const double cellArea = 1.0 / (p.DensityPerMm2 * p.MmPerPixel * p.MmPerPixel); // pixels per cell
    return std::sqrt(2.0 * cellArea / std::sqrt(3.0));
}

TSynthFrame GenerateEndothelium(const TSynthParams& p)
{
    Require(p.Width > 0 && p.Height > 0 && p.Width <= 8192 && p.Height <= 8192, "tamanho do quadro fora da faixa");
    Require(p.DensityPerMm2 > 0.0 && p.MmPerPixel > 0.0, "a densidade e a escala devem ser positivas");
    Require(p.SizeVariation >= 0.0 && p.SizeVariation <= 0.45, "a variação de tamanho deve estar entre 0 e 0.45");
    Require(p.Blur >= 0.0 && p.Noise >= 0.0 && p.BorderWidth >= 0.0 && p.FieldWidth >= 0.0,
            "desfoque, ruído, largura da borda e largura do campo não podem ser negativos");
    Require(p.Illumination >= 0.0 && p.Illumination < 1.0, "a iluminação deve estar entre 0 e 1");
    const double pitch = SynthPitch(p);
    // The pitch must be at least 3 pixels and at most the larger frame side.
    Require(pitch >= 3.0 && pitch <= std::max(p.Width, p.Height), "células pequenas ou grandes demais");

    TSynthRandom rnd(p.Seed);
    const int w = p.Width;
    const int h = p.Height;
    const double rowStep = pitch * std::sqrt(3.0) / 2.0;

    // Seeds on a hexagonal lattice over the frame and a margin, each shifted within a disc.
    std::vector<TSeed> seeds;
    // Two extra lattice rows and columns on each side (j and i from -2) leave no frame pixel near
    // the mosaic's edge.
    const int rows = static_cast<int>(std::ceil(h / rowStep)) + 4;
    const int cols = static_cast<int>(std::ceil(w / pitch)) + 4;
    for (int j = -2; j < rows - 2; ++j)
        for (int i = -2; i < cols - 2; ++i) {
            // The square root of a uniform value spreads the shift evenly over the disc, whose
            // radius is at most 0.45 pitch.
            const double radius = p.SizeVariation * pitch * std::sqrt(rnd.Uniform());
            const double angle = 2.0 * 3.14159265358979323846 * rnd.Uniform();
            // Odd rows shift by half a pitch, which makes the lattice hexagonal.
            seeds.push_back({j * rowStep + radius * std::sin(angle),
                             i * pitch + ((j & 1) ? pitch / 2.0 : 0.0) + radius * std::cos(angle)});
        }

    // Buckets of one pitch square; the two nearest seeds of a pixel lie within two buckets of it.
    const int bw = static_cast<int>(std::ceil(w / pitch)) + 8;
    const int bh = static_cast<int>(std::ceil(h / pitch)) + 8;
    std::vector<std::vector<int>> buckets(static_cast<std::size_t>(bw) * bh);
    auto bucketOf = [&](double v) { return static_cast<int>(std::floor(v / pitch)) + 4; };
    for (int s = 0; s < static_cast<int>(seeds.size()); ++s) {
        const int bx = std::clamp(bucketOf(seeds[s].Col), 0, bw - 1);
        const int by = std::clamp(bucketOf(seeds[s].Row), 0, bh - 1);
        buckets[by * bw + bx].push_back(s);
    }

    const double half = p.BorderWidth / 2.0;
    // The ramp is the distance over which brightness climbs from border to body, at least 1 so the
    // division stays finite. For example, pitch 21.5 and BorderWidth 3 give half 1.5 and ramp
    // 9.25.
    const double ramp = std::max(pitch / 2.0 - half, 1.0);
    std::vector<double> img(static_cast<std::size_t>(w) * h);
    std::vector<double> sumRow(seeds.size()), sumCol(seeds.size());
    std::vector<int> area(seeds.size());
    std::vector<char> touchesEdge(seeds.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double d1 = std::numeric_limits<double>::max(), d2 = d1;
            int s1 = -1, s2 = -1;
            const int bx = bucketOf(x), by = bucketOf(y);
            for (int yy = std::max(by - 2, 0); yy <= std::min(by + 2, bh - 1); ++yy)
                for (int xx = std::max(bx - 2, 0); xx <= std::min(bx + 2, bw - 1); ++xx)
                    for (int s : buckets[yy * bw + xx]) {
                        const double dr = y - seeds[s].Row, dc = x - seeds[s].Col;
                        const double d = dr * dr + dc * dc;
                        if (d < d1) {
                            d2 = d1, s2 = s1;
                            d1 = d, s1 = s;
                        } else if (d < d2) {
                            d2 = d, s2 = s;
                        }
                    }
            // Distance to the bisector of the two nearest centres: the distance to the cell's border.
            const double sr = seeds[s1].Row - seeds[s2].Row, sc = seeds[s1].Col - seeds[s2].Col;
            // (d2 - d1) / (2 |c1 - c2|) equals the distance to the bisector. For example, c1 =
            // (0,0), c2 = (0,10) and pixel (0,2) give (64 - 4) / 20 = 3, the distance to column 5.
            const double border = (d2 - d1) / (2.0 * std::sqrt(sr * sr + sc * sc));
            double v = p.BorderLevel;
            if (border >= half) {
                const double t = std::min((border - half) / ramp, 1.0);
                // The ease-out 1 - (1 - t)^2 rises fast near the border; t = 0.5 gives 0.75.
                v += p.Contrast * (p.BodyLevel - p.BorderLevel) * (1.0 - (1.0 - t) * (1.0 - t));
            }
            img[y * w + x] = v;
            // Each pixel counts toward its nearest seed's centroid and area, and marks that seed
            // when it lies on the frame edge.
            sumRow[s1] += y;
            sumCol[s1] += x;
            ++area[s1];
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                touchesEdge[s1] = 1;
        }

    SynthBlur(img, w, h, p.Blur);

    // Illuminated band in the middle with soft edges, darkening from left to right inside it.
    const double centre = (w - 1) / 2.0;
    // A field width of 0 makes the band as wide as the whole frame.
    const double bandHalf = p.FieldWidth > 0.0 ? p.FieldWidth / 2.0 : w;
    constexpr double kSoftEdge = 16.0;
    TSynthFrame frame;
    frame.Width = w;
    frame.Height = h;
    frame.Grey.resize(img.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The argument is 1 at the band edge and falls by one for every 16 pixels outward.
            const double field = SmoothStep((bandHalf - std::abs(x - centre)) / kSoftEdge + 1.0);
            // Gain falls linearly from 1 at column 0 to 1 - Illumination at the last column. The
            // max keeps a one-column frame from dividing by zero.
            const double gain = 1.0 - p.Illumination * x / std::max(w - 1, 1);
            double v = p.BackgroundLevel + (img[y * w + x] * gain - p.BackgroundLevel) * field;
            v += p.Noise * rnd.Normal();
            frame.Grey[y * w + x] = static_cast<uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0));
        }

    // Margin seeds nearest to no pixel are skipped. A cell is in the field when it is whole and
    // its centroid lies at least half a pitch inside the band.
    for (std::size_t s = 0; s < seeds.size(); ++s) {
        if (area[s] == 0)
            continue;
        TSynthCell cell;
        cell.Row = sumRow[s] / area[s];
        cell.Col = sumCol[s] / area[s];
        cell.Area = area[s];
        cell.Whole = !touchesEdge[s];
        cell.InField = cell.Whole && std::abs(cell.Col - centre) <= bandHalf - pitch / 2.0;
        frame.Cells.push_back(cell);
    }
    return frame;
}
