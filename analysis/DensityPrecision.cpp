/*
 * Gives the density's 95 % margin in percent: a CV of 0.3 over 100 cells gives 5.88.
 */
#include "DensityPrecision.h"

#include <cmath>

std::optional<double> DensityPrecision95(double areaCV, long long countedCells)
{
    if (countedCells <= 0 || !std::isfinite(areaCV) || areaCV < 0.0)
        return std::nullopt;
    return 100.0 * 1.96 * areaCV / std::sqrt(static_cast<double>(countedCells));
}
