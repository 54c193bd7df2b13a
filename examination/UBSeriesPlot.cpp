/*
 * Fills chart series that a TBSeriesPlot holds by reference: pie slices from side counts, bars
 * from area bins, and density lines made of three reference lines plus the patient's point. The
 * live methods read the bound results, while the Stored variants take values directly. ChartsOf
 * runs the Stored variants over a fresh TChartData, and DensityAxisRange widens a fixed axis range
 * to cover every plotted point.
 */
#include "UBSeriesPlot.h"

#include <cmath>

namespace {

// The reference lines of the density chart, cells/mm² at age 1 and at age 100.
struct TReferenceLine {
    double atAge1;
    double atAge100;
};
// Entry 0 feeds the Reference series and entries 1 and 2 the Limit series, in the order of
// TChartData's first three lines.
constexpr std::array<TReferenceLine, 3> kReferenceLines{{{3156, 2070}, {3439, 2546}, {2873, 1594}}};
constexpr int kOldestAgePlotted = 100;

} // namespace

TSideCounts SideCountsOf(const TCellFigures& f) { return {f.Sides4, f.Sides5, f.Sides6, f.Sides7, f.SidesOther}; }

TBSeriesPlot::TBSeriesPlot(std::vector<TPieSlice>& polymorphism, const TExamResults& results,
                           std::array<TLineSeries, kDensitySeriesCount>& density, std::vector<TBarPoint>& polymegathism)
    : FPolymorphism(polymorphism), FResults(results), FDensity(density), FPolymegathism(polymegathism)
{
}

TBSeriesPlot::TBSeriesPlot(TChartData& charts, const TExamResults& results)
    : TBSeriesPlot(charts.Polymorphism, results, charts.Density, charts.Polymegathism)
{
    // Only this constructor sets the title pointer, so PlotStoredDensity retitles only over a
    // chart set.
    FDensityTitle = &charts.DensityTitle;
}

void TBSeriesPlot::ClearSeries()
{
    FPolymorphism.clear();
    FPolymegathism.clear();
    for (TLineSeries& line : FDensity)
        line.Points.clear();
}

void TBSeriesPlot::PlotPolymorphism() { PlotStoredPolymorphism(SideCountsOf(FResults.Figures)); }

void TBSeriesPlot::PlotPolymegathism() { PlotStoredPolymegathism(FResults.Figures.AreaBins); }

void TBSeriesPlot::PlotDensityForAge(int age) { PlotDensity(age, FResults.Figures.Density); }

void TBSeriesPlot::PlotStoredPolymorphism(const TSideCounts& counts)
{
    for (std::size_t k = 0; k < counts.size(); ++k)
        if (counts[k] != 0)
            FPolymorphism.push_back({ChartLook::kSideLabels[k], double(counts[k]), ChartLook::kSideColours[k]});
}

void TBSeriesPlot::PlotStoredPolymegathism(const TAreaBins& bins)
{
    // The bins are held largest first; the bars run from the smallest class (x = 100) to the largest (700).
    for (int k = 0; k < kAreaBinCount; ++k)
        FPolymegathism.push_back(
            {100.0 * (k + 1), double(bins[std::size_t(kAreaBinCount - 1 - k)]), ChartLook::kBarColour});
}

void TBSeriesPlot::PlotStoredDensity(int age, int density)
{
    PlotDensity(age, density);
    if (FDensityTitle)
        *FDensityTitle = QStringLiteral("Densidade endotelial x Idade (%1 anos)").arg(age);
}

void TBSeriesPlot::PlotDensity(int age, double density)
{
    for (std::size_t k = 0; k < kReferenceLines.size(); ++k)
        FDensity[k].Points = {QPointF(1, kReferenceLines[k].atAge1),
                              QPointF(kOldestAgePlotted, kReferenceLines[k].atAge100)};
    // Series 3 is the patient's point, and its age is clamped so the point stays on the plotted
    // span: age 104 plots at 100.
    FDensity[3].Points = {QPointF(std::min(age, kOldestAgePlotted), density)};
}

TChartData ChartsOf(const TCellFigures& figures, std::optional<int> age)
{
    TChartData charts;
    // Empty results satisfy the reference member; only the Stored methods run, and they never read
    // it.
    const TExamResults none;
    TBSeriesPlot plot(charts, none);
    plot.PlotStoredPolymorphism(SideCountsOf(figures));
    plot.PlotStoredPolymegathism(figures.AreaBins);
    if (age)
        plot.PlotStoredDensity(*age, figures.Density);
    return charts;
}

TAxisRange DensityAxisRange(const TChartData& data, TAxisRange fixed)
{
    constexpr double kStep = 500.0;
    TAxisRange range = fixed;
    for (const TLineSeries& line : data.Density)
        for (const QPointF& p : line.Points) {
            if (p.y() > range.Max)
                range.Max = std::ceil(p.y() / kStep) * kStep;
            if (p.y() < range.Min)
                range.Min = std::floor(p.y() / kStep) * kStep;
        }
    return range;
}
