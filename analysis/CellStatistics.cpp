// Per-frame cell morphometry over the cell table of a tessellation.
#include "CellStatistics.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

namespace {

// The figures a mean treats alike, in the order of the sums of TCellFiguresMean.
constexpr uint16_t TCellFigures::*kCountFigures[] = {
    &TCellFigures::CellCount, &TCellFigures::Sides4,     &TCellFigures::Sides5, &TCellFigures::Sides6,
    &TCellFigures::Sides7,    &TCellFigures::SidesOther, &TCellFigures::Density};
constexpr double TCellFigures::*kAreaFigures[] = {&TCellFigures::MaxArea,  &TCellFigures::MinArea,
                                                  &TCellFigures::MeanArea, &TCellFigures::AnalysedArea,
                                                  &TCellFigures::AreaSD,   &TCellFigures::AreaCV};

} // namespace

// The cuts assume an area already rounded: 699 falls in bin 1, 700 in bin 0 and 199 in bin 6. A
// negative area also lands in bin 6.
int AreaBinOf(double a)
{
    if (a > 699)
        return 0;
    if (a >= 600)
        return 1;
    if (a >= 500)
        return 2;
    if (a >= 400)
        return 3;
    if (a >= 300)
        return 4;
    if (a >= 200)
        return 5;
    return 6;
}

TStatisticsStatus CalculateCellStatistics(const TCellTable& cells, int n, double pixelToMM, const TRegion& region,
                                          TCellFigures& out)
{
    // The result is reset first, so an ArithmeticError return leaves the figures counted up to the
    // failing cell.
    out = kNoCountedCell;
    // A negative n runs no loop and ends as NoCells.
    n = std::clamp(n, 0, kMarkerCapacity);

    // The areas in counting order: the spread is summed over them in that order.
    thread_local std::vector<double> areas;
    // The thread_local buffer keeps its contents between calls on one thread, so it must be
    // cleared each time.
    areas.clear();
    int64_t pixelTotal = 0;
    double areaSum = 0.0;
    int counted = 0;
    for (int k = 1; k <= n; ++k) {
        const TCellEntry& cell = cells[k];
        if (!IsCountedCell(cell, region))
            continue;
        switch (cell.Sides) {
        case 4:
            ++out.Sides4;
            break;
        case 5:
            ++out.Sides5;
            break;
        case 6:
            ++out.Sides6;
            break;
        case 7:
            ++out.Sides7;
            break;
        // Any other count, such as 3 or 8 sides, goes to SidesOther.
        default:
            ++out.SidesOther;
            break;
        }
        // The sum is kept in 64 bits so that many 32-bit pixel areas cannot overflow it.
        pixelTotal += cell.Area;
        const double a = CellAreaMicrons(cell.Area, pixelToMM);
        // A whole number of µm² must fit 64 bits, as the rounding to an integer asks.
        if (!(std::fabs(a) < 9.2e18))
            return TStatisticsStatus::ArithmeticError;
        ++out.AreaBins[AreaBinOf(a)];
        if (a > out.MaxArea)
            out.MaxArea = a;
        // MinArea starts at kMinAreaStart, so a frame whose cells all exceed 65000 µm² keeps that
        // value.
        if (a < out.MinArea)
            out.MinArea = a;
        areaSum += a;
        areas.push_back(a);
        ++counted;
    }
    out.CellCount = static_cast<uint16_t>(counted);
    if (counted == 0)
        return TStatisticsStatus::NoCells;

    out.MeanArea = areaSum / counted;
    double squares = 0.0;
    for (double a : areas)
        squares += (a - out.MeanArea) * (a - out.MeanArea);
    // This is the population deviation, dividing by the count: areas 300 and 500 give a mean of
    // 400, squares of 20000, an SD of 100 and, below, a CV of 0.25.
    out.AreaSD = std::sqrt(squares / counted);
    // The analysed area is that of the counted cells' pixels, not of the region: 40000 pixels at
    // 0.001 mm per pixel give 0.04 mm², and 100 cells over it give a density of 2500.
    out.AnalysedArea = (pixelToMM * pixelToMM) * static_cast<double>(pixelTotal);
    // A zero scale, counted cells with no pixels, or an overflow to infinity all fail here.
    if (!(out.AnalysedArea > 0.0) || !std::isfinite(out.AnalysedArea))
        return TStatisticsStatus::ArithmeticError;
    const double density = std::nearbyint(counted / out.AnalysedArea);
    // The test is negated so that a NaN density also fails.
    if (!(density <= std::numeric_limits<uint16_t>::max()))
        return TStatisticsStatus::ArithmeticError;
    out.Density = static_cast<uint16_t>(density);
    // A mean area of 0 (cells far below a square micrometre) leaves no defined ratio.
    if (!(out.MeanArea > 0.0))
        return TStatisticsStatus::ArithmeticError;
    out.AreaCV = out.AreaSD / out.MeanArea;
    return TStatisticsStatus::Computed;
}

double HexagonalPercent(uint16_t sides6, uint16_t cellCount)
{
    if (cellCount == 0)
        return 0.0;
    // For example, 60 hexagons among 100 cells give 60.0.
    return static_cast<double>(sides6) / cellCount * 100.0;
}

void TCellFiguresMean::Add(const TCellFigures& figures)
{
    static_assert(std::size(kCountFigures) == std::tuple_size_v<decltype(FCounts)>);
    static_assert(std::size(kAreaFigures) == std::tuple_size_v<decltype(FAreas)>);
    ++FCount;
    for (std::size_t k = 0; k < FCounts.size(); ++k)
        FCounts[k] += figures.*kCountFigures[k];
    for (int b = 0; b < kAreaBinCount; ++b)
        FAreaBins[b] += figures.AreaBins[b];
    for (std::size_t k = 0; k < FAreas.size(); ++k)
        FAreas[k] += figures.*kAreaFigures[k];
}

TCellFigures TCellFiguresMean::Mean() const
{
    TCellFigures mean;
    // Unlike kNoCountedCell, this empty mean has MinArea 0.
    if (FCount == 0)
        return mean;
    const double d = static_cast<double>(FCount);
    // Each sum holds 16-bit values, so its mean fits 16 bits again. Halves go to even, so a sum of
    // 5 over 2 frames gives 2.
    const auto mean16 = [d](int64_t sum) { return static_cast<uint16_t>(std::nearbyint(sum / d)); };
    for (std::size_t k = 0; k < FCounts.size(); ++k)
        mean.*kCountFigures[k] = mean16(FCounts[k]);
    for (int b = 0; b < kAreaBinCount; ++b)
        mean.AreaBins[b] = mean16(FAreaBins[b]);
    for (std::size_t k = 0; k < FAreas.size(); ++k)
        mean.*kAreaFigures[k] = FAreas[k] / d;
    return mean;
}
