// Per-frame cell morphometry over the cell table of a tessellation.
#include "CellStatistics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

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
                                          TCellStatistics& out)
{
    out = TCellStatistics{};
    n = std::clamp(n, 0, kMarkerCapacity);
    const double side = pixelToMM * 1000.0;
    const double scale = side * side;

    // The areas in counting order: the spread is summed over them in that order.
    thread_local std::vector<double> areas;
    areas.clear();
    int64_t pixelTotal = 0;
    double areaSum = 0.0;
    int counted = 0;
    for (int k = 1; k <= n; ++k) {
        const TCellEntry& cell = cells[k];
        if (!(region.Top < cell.Row && cell.Row < region.Bottom && region.Left < cell.Col && cell.Col < region.Right))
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
        default:
            ++out.SidesOther;
            break;
        }
        pixelTotal += cell.Area;
        const double a = std::nearbyint(static_cast<double>(cell.Area) * scale);
        // A whole number of µm² must fit 64 bits, as the rounding to an integer asks.
        if (!(std::fabs(a) < 9.2e18))
            return TStatisticsStatus::ArithmeticError;
        ++out.AreaBins[AreaBinOf(a)];
        if (a > out.MaxArea)
            out.MaxArea = a;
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
    out.AreaSD = std::sqrt(squares / counted);
    out.AnalysedArea = (pixelToMM * pixelToMM) * static_cast<double>(pixelTotal);
    if (!(out.AnalysedArea > 0.0) || !std::isfinite(out.AnalysedArea))
        return TStatisticsStatus::ArithmeticError;
    const double density = std::nearbyint(counted / out.AnalysedArea);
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
    return static_cast<double>(sides6) / cellCount * 100.0;
}
