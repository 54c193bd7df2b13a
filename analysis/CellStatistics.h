// Per-frame cell morphometry: which cells of a tessellation count, their sides, areas, density and spread.
#pragma once

#include "VoronoiDistMatrix.h"

#include <array>
#include <cstdint>

// A selection rectangle in image pixels; all 0 when a frame has none.
struct TRegion {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    bool operator==(const TRegion&) const = default;
};

// Area classes of the cells, largest first: more than 699 µm², 600-699, 500-599, 400-499, 300-399, 200-299,
// below 200.
inline constexpr int kAreaBinCount = 7;
using TAreaBins = std::array<uint16_t, kAreaBinCount>;

// The smallest area starts this high so that the first counted cell lowers it.
inline constexpr double kMinAreaStart = 65000.0;

// The figures of one frame, in the units the reports use (µm², mm², cells/mm²).
struct TCellStatistics {
    uint16_t CellCount = 0;
    uint16_t Sides4 = 0;
    uint16_t Sides5 = 0;
    uint16_t Sides6 = 0;
    uint16_t Sides7 = 0;
    uint16_t SidesOther = 0;
    uint16_t Density = 0;
    TAreaBins AreaBins{};
    double MaxArea = 0.0;
    double MinArea = kMinAreaStart;
    double MeanArea = 0.0;
    double AnalysedArea = 0.0;
    double AreaSD = 0.0; // meaningful only when CellCount > 0
    double AreaCV = 0.0; // AreaSD / MeanArea, likewise
};

enum class TStatisticsStatus {
    Computed,        // at least one cell counted; every field holds its figure
    NoCells,         // no cell lies inside the region; the counts are 0 and MinArea is 65000
    ArithmeticError, // the calibration gives no usable area (zero, infinite or not a number) or a density
                     // beyond 16 bits; nothing in the result is meaningful
};

// The index in TAreaBins of a cell area already rounded to whole µm².
int AreaBinOf(double areaUm2);

// Counts the cells 1..n of the table whose marker lies strictly inside the region and computes the frame's
// figures from them, with pixelToMM millimetres per pixel. Arithmetic in double, in a fixed order, so the
// same tessellation always gives the same figures.
TStatisticsStatus CalculateCellStatistics(const TCellTable& cells, int n, double pixelToMM, const TRegion& region,
                                          TCellStatistics& out);

// Hexagonal share in percent; 0 when no cell was counted.
double HexagonalPercent(uint16_t sides6, uint16_t cellCount);
