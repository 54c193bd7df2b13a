// How far to trust a density: the relative standard error of the mean cell area is CV / sqrt(N), so the
// density of N counted cells whose areas vary with coefficient CV is known to within 1.96 x CV / sqrt(N) at 95 %.
#pragma once

#include <optional>

// 100 x 1.96 x areaCV / sqrt(countedCells) percent, areaCV a ratio (AreaSD / MeanArea); none without counted
// cells or with a negative or non-finite CV.
std::optional<double> DensityPrecision95(double areaCV, long long countedCells);
