// Synthetic endothelium of varied cells: discs of log-normal radius packed at random (each disc kept only where
// it overlaps none placed before), their power tessellation as the cells, drawn with the picture settings of
// the jittered-lattice generator.
#include "SynthVariedCells.h"

#include "SynthRandom.h"
#include "SynthShared.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <utility>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Random packing of discs covers a little over half of the plane; the radii are set so that the cells come out
// near the asked density. The packing keeps more of the small discs than their share of the draws, the more so
// the wider the spread; kSpreadGrowth makes up for it (measured over spreads 0 to 0.25).
constexpr double kPackedShare = 0.57;
constexpr double kSpreadGrowth = 1.9;
// Attempts per expected cell: enough that the packing is close to saturated, so no gap is much larger than a cell.
constexpr int kAttemptsPerCell = 40;

struct TDisc {
    double Row;
    double Col;
    double Radius;
};

using Synth::Require;
using Synth::SmoothStep;

// A square grid of buckets over the frame and its margin, each holding the discs whose centre falls in it.
class TBuckets {
public:
    TBuckets(double size, double margin, int w, int h)
        : FSize(size), FMargin(margin), FCols(static_cast<int>(std::ceil((w + 2 * margin) / size)) + 1),
          FRows(static_cast<int>(std::ceil((h + 2 * margin) / size)) + 1),
          FItems(static_cast<std::size_t>(FCols) * FRows)
    {
    }
    int ColOf(double x) const { return std::clamp(static_cast<int>(std::floor((x + FMargin) / FSize)), 0, FCols - 1); }
    int RowOf(double y) const { return std::clamp(static_cast<int>(std::floor((y + FMargin) / FSize)), 0, FRows - 1); }
    void Add(const TDisc& d, int index) { FItems[RowOf(d.Row) * FCols + ColOf(d.Col)].push_back(index); }
    // Calls f(index) for every disc within `reach` buckets of the point.
    template <class F>
    void Near(double y, double x, int reach, F f) const
    {
        const int bx = ColOf(x), by = RowOf(y);
        for (int r = std::max(by - reach, 0); r <= std::min(by + reach, FRows - 1); ++r)
            for (int c = std::max(bx - reach, 0); c <= std::min(bx + reach, FCols - 1); ++c)
                for (int i : FItems[r * FCols + c])
                    f(i);
    }

private:
    double FSize, FMargin;
    int FCols, FRows;
    std::vector<std::vector<int>> FItems;
};

} // namespace

TSynthTruth GenerateVariedEndothelium(const TSynthParams& p, const TSynthVariation& v)
{
    Require(p.Width > 0 && p.Height > 0 && p.Width <= 8192 && p.Height <= 8192, "tamanho do quadro fora da faixa");
    Require(p.DensityPerMm2 > 0.0 && p.MmPerPixel > 0.0, "a densidade e a escala devem ser positivas");
    Require(p.Blur >= 0.0 && p.Noise >= 0.0 && p.BorderWidth >= 0.0 && p.FieldWidth >= 0.0,
            "desfoque, ruído, largura da borda e largura do campo não podem ser negativos");
    Require(p.Illumination >= 0.0 && p.Illumination < 1.0, "a iluminação deve estar entre 0 e 1");
    for (double spread : {v.AreaSpread, v.BorderSpread, v.BodySpread, v.Vignette})
        Require(spread >= 0.0 && spread <= 1.0, "as variações devem estar entre 0 e 1");
    const double cellArea = 1.0 / (p.DensityPerMm2 * p.MmPerPixel * p.MmPerPixel);
    Require(cellArea >= 9.0 && cellArea <= static_cast<double>(p.Width) * p.Height,
            "células pequenas ou grandes demais");

    TSynthRandom rnd(p.Seed);
    const int w = p.Width;
    const int h = p.Height;
    const double typical =
        std::sqrt(kPackedShare * cellArea / kPi) * std::exp(kSpreadGrowth * v.AreaSpread * v.AreaSpread);
    const double rMin = 0.35 * typical, rMax = 2.5 * typical;
    const double margin = 3.0 * std::sqrt(cellArea);

    // Random sequential packing: a disc is kept when it overlaps none kept before.
    std::vector<TDisc> discs;
    TBuckets packing(2.0 * rMax, margin, w, h);
    const double spanRows = h + 2.0 * margin, spanCols = w + 2.0 * margin;
    const long attempts = static_cast<long>(kAttemptsPerCell * spanRows * spanCols / cellArea);
    for (long a = 0; a < attempts; ++a) {
        const TDisc d{rnd.Uniform() * spanRows - margin, rnd.Uniform() * spanCols - margin,
                      std::clamp(typical * std::exp(v.AreaSpread * rnd.Normal()), rMin, rMax)};
        bool free = true;
        packing.Near(d.Row, d.Col, 1, [&](int i) {
            const double dr = d.Row - discs[i].Row, dc = d.Col - discs[i].Col, reach = d.Radius + discs[i].Radius;
            free = free && dr * dr + dc * dc >= reach * reach;
        });
        if (free) {
            packing.Add(d, static_cast<int>(discs.size()));
            discs.push_back(d);
        }
    }

    std::vector<double> border(discs.size()), body(discs.size());
    for (std::size_t s = 0; s < discs.size(); ++s) {
        border[s] = p.BorderWidth * (1.0 + v.BorderSpread * (2.0 * rnd.Uniform() - 1.0));
        body[s] = p.BodyLevel * (1.0 + v.BodySpread * (2.0 * rnd.Uniform() - 1.0));
    }

    // Each pixel belongs to the disc of least power (squared distance less squared radius); its distance to the
    // power bisector of the two least is its distance to the cell's border.
    const double ramp = std::max(std::sqrt(cellArea) / 2.0 - p.BorderWidth / 2.0, 1.0);
    std::vector<double> img(static_cast<std::size_t>(w) * h);
    std::vector<int32_t> owner(img.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double p1 = std::numeric_limits<double>::max(), p2 = p1;
            int s1 = -1, s2 = -1;
            packing.Near(y, x, 2, [&](int s) {
                const double dr = y - discs[s].Row, dc = x - discs[s].Col;
                const double power = dr * dr + dc * dc - discs[s].Radius * discs[s].Radius;
                if (power < p1) {
                    p2 = p1, s2 = s1;
                    p1 = power, s1 = s;
                } else if (power < p2) {
                    p2 = power, s2 = s;
                }
            });
            const double sr = discs[s1].Row - discs[s2].Row, sc = discs[s1].Col - discs[s2].Col;
            const double distance = (p2 - p1) / (2.0 * std::sqrt(sr * sr + sc * sc));
            const double half = (border[s1] + border[s2]) / 4.0;
            double value = p.BorderLevel;
            if (distance >= half) {
                const double t = std::min((distance - half) / ramp, 1.0);
                value += p.Contrast * (body[s1] - p.BorderLevel) * (1.0 - (1.0 - t) * (1.0 - t));
            }
            img[y * w + x] = value;
            owner[y * w + x] = s1;
        }

    SynthBlur(img, w, h, p.Blur);

    TSynthTruth truth;
    TSynthFrame& frame = truth.Frame;
    frame.Width = w;
    frame.Height = h;
    frame.Grey.resize(img.size());
    const double centreCol = (w - 1) / 2.0, centreRow = (h - 1) / 2.0;
    const double bandHalf = p.FieldWidth > 0.0 ? p.FieldWidth / 2.0 : w;
    const double corner2 = centreCol * centreCol + centreRow * centreRow;
    constexpr double kSoftEdge = 16.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double field = SmoothStep((bandHalf - std::abs(x - centreCol)) / kSoftEdge + 1.0);
            const double r2 = (x - centreCol) * (x - centreCol) + (y - centreRow) * (y - centreRow);
            const double gain =
                (1.0 - p.Illumination * x / std::max(w - 1, 1)) * (1.0 - v.Vignette * r2 / std::max(corner2, 1.0));
            double value = p.BackgroundLevel + (img[y * w + x] * gain - p.BackgroundLevel) * field;
            value += p.Noise * rnd.Normal();
            frame.Grey[y * w + x] = static_cast<uint8_t>(std::clamp(std::nearbyint(value), 0.0, 255.0));
        }

    // The discs with pixels in the frame become the cells, numbered in the discs' order.
    std::vector<int32_t> index(discs.size(), -1);
    for (int32_t s : owner)
        if (index[s] < 0)
            index[s] = 0;
    int32_t count = 0;
    for (int32_t& i : index)
        if (i == 0)
            i = ++count;
    truth.Cells.resize(count);
    for (TSynthTrueCell& c : truth.Cells) {
        c.Top = h, c.Left = w, c.Bottom = -1, c.Right = -1;
    }
    truth.Labels.resize(owner.size());
    std::vector<double> sumRow(count), sumCol(count);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int32_t k = index[owner[y * w + x]] - 1;
            truth.Labels[y * w + x] = k;
            TSynthTrueCell& c = truth.Cells[k];
            ++c.Area;
            sumRow[k] += y;
            sumCol[k] += x;
            c.Top = std::min(c.Top, y), c.Bottom = std::max(c.Bottom, y);
            c.Left = std::min(c.Left, x), c.Right = std::max(c.Right, x);
        }

    // Neighbours: pairs of cells meeting across enough side-by-side pixel pairs.
    std::map<std::pair<int32_t, int32_t>, int> shared;
    const auto meet = [&](int32_t a, int32_t b) {
        if (a != b)
            ++shared[{std::min(a, b), std::max(a, b)}];
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (x + 1 < w)
                meet(truth.Labels[y * w + x], truth.Labels[y * w + x + 1]);
            if (y + 1 < h)
                meet(truth.Labels[y * w + x], truth.Labels[(y + 1) * w + x]);
        }
    for (const auto& [pair, pixels] : shared)
        if (pixels >= kSynthMinSharedPixels) {
            ++truth.Cells[pair.first].Sides;
            ++truth.Cells[pair.second].Sides;
        }

    for (int32_t k = 0; k < count; ++k) {
        TSynthTrueCell& c = truth.Cells[k];
        c.Row = sumRow[k] / c.Area;
        c.Col = sumCol[k] / c.Area;
        TSynthCell cell;
        cell.Row = c.Row;
        cell.Col = c.Col;
        cell.Area = c.Area;
        cell.Whole = c.Top > 0 && c.Left > 0 && c.Bottom < h - 1 && c.Right < w - 1;
        cell.InField = cell.Whole && std::abs(c.Col - centreCol) <= bandHalf - std::sqrt(cellArea) / 2.0;
        frame.Cells.push_back(cell);
    }
    return truth;
}

TSynthTrueFigures TrueFigures(const TSynthTruth& truth, int left, int top, int right, int bottom, double mmPerPixel)
{
    TSynthTrueFigures f;
    const double um2 = (mmPerPixel * 1000.0) * (mmPerPixel * 1000.0);
    std::vector<double> areas;
    int hexagons = 0;
    for (const TSynthTrueCell& c : truth.Cells) {
        // Counted as by hand: the cells whose centre lies inside the region, but none the frame cuts short.
        if (c.Col < left || c.Col >= right || c.Row < top || c.Row >= bottom)
            continue;
        if (c.Left <= 0 || c.Top <= 0 || c.Right >= truth.Frame.Width - 1 || c.Bottom >= truth.Frame.Height - 1)
            continue;
        areas.push_back(c.Area * um2);
        hexagons += c.Sides == 6;
    }
    f.CellCount = static_cast<int>(areas.size());
    if (areas.empty())
        return f;
    double sum = 0.0;
    for (double a : areas)
        sum += a;
    f.MeanArea = sum / areas.size();
    double squares = 0.0;
    for (double a : areas)
        squares += (a - f.MeanArea) * (a - f.MeanArea);
    f.AreaCV = std::sqrt(squares / areas.size()) / f.MeanArea;
    f.HexagonalPercent = 100.0 * hexagons / areas.size();
    f.Density = 1e6 / f.MeanArea;
    return f;
}
