// Per-frame cell morphometry: which cells of a tessellation count, their sides, areas, density and spread.
#pragma once

#include "CellFigures.h"
#include "VoronoiDistMatrix.h"

#include <array>
#include <cmath>
#include <cstdint>

// A selection rectangle in image pixels; all 0 when a frame has none.
struct TRegion {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    bool operator==(const TRegion&) const = default;
};

// The smallest area starts this high so that the first counted cell lowers it.
inline constexpr double kMinAreaStart = 65000.0;

// The figures of a frame in which no cell is counted: all 0 but MinArea, which keeps its starting value.
inline constexpr TCellFigures kNoCountedCell = [] {
    TCellFigures figures;
    figures.MinArea = kMinAreaStart;
    return figures;
}();

enum class TStatisticsStatus {
    Computed,        // at least one cell counted; every field holds its figure
    NoCells,         // no cell lies inside the region: the figures are kNoCountedCell
    ArithmeticError, // the calibration gives no usable area (zero, infinite or not a number) or a density
                     // beyond 16 bits; nothing in the result is meaningful
};

// The index in TAreaBins of a cell area already rounded to whole µm².
int AreaBinOf(double areaUm2);

// True when the cell's marker lies strictly inside the region: only such cells count in the figures.
inline bool IsCountedCell(const TCellEntry& cell, const TRegion& region)
{
    return region.Top < cell.Row && cell.Row < region.Bottom && region.Left < cell.Col && cell.Col < region.Right;
}

// A cell's area in whole µm² (halves to even) from its pixels, with pixelToMM millimetres per pixel.
inline double CellAreaMicrons(int32_t pixels, double pixelToMM)
{
    const double side = pixelToMM * 1000.0;
    return std::nearbyint(static_cast<double>(pixels) * (side * side));
}

// Counts the cells 1..n of the table whose marker lies strictly inside the region and computes the frame's
// figures from them, with pixelToMM millimetres per pixel. Arithmetic in double, in a fixed order, so the
// same tessellation always gives the same figures.
TStatisticsStatus CalculateCellStatistics(const TCellTable& cells, int n, double pixelToMM, const TRegion& region,
                                          TCellFigures& out);

// Hexagonal share in percent; 0 when no cell was counted.
double HexagonalPercent(uint16_t sides6, uint16_t cellCount);

// The means of the figures of several frames, added one by one: integer figures rounded half to even,
// floating ones not. Each figure is summed on its own, in the order the frames are added, in sums wide
// enough for 65535 frames of 16-bit figures.
class TCellFiguresMean {
public:
    void Add(const TCellFigures& figures);
    // How many frames were added.
    int64_t Count() const { return FCount; }
    // The means; all 0 when nothing was added.
    TCellFigures Mean() const;

private:
    int64_t FCount = 0;
    std::array<int64_t, 7> FCounts{}; // CellCount, the five side counts, Density
    std::array<int64_t, kAreaBinCount> FAreaBins{};
    std::array<double, 6> FAreas{}; // MaxArea, MinArea, MeanArea, AnalysedArea, AreaSD, AreaCV
};
