// Cell borders traced in the picture: a compact seeded watershed from the detection's markers over the dark
// valleys between the bright cell bodies, and the morphometry of the traced cells. A second reading of a frame beside
// the tessellation's, which evens cell sizes out; it changes nothing of the tessellation or its figures.
#pragma once

#include "CellStatistics.h"
#include "MarkerTable.h"

#include <cstdint>
#include <span>
#include <vector>

// The defaults were chosen on synthetic frames of varied cells (blur 0.8-1.2, noise 2-11 grey levels, 1.5-2.5
// pixel borders): a finer smoothing follows small cells' borders more closely, and a little darkness keeps the
// line in the middle of a wide border where the second derivatives are flat.
struct TTraceParams {
    double Sigma = 1.0;          // Gaussian smoothing before the second derivatives: the scale of a border, pixels
    double DarknessWeight = 0.2; // how much the smoothed darkness (brightest minus grey) adds to the valley measure
    int Margin = 16;             // pixels around the region traced too, so that the cells at its edge have neighbours
    int MinSharedBorder = 1;     // border pixels between exactly two cells that make them neighbours
    // Valley levels (of 4096, the frame's deepest valley the highest) added for each pixel of a pixel's distance
    // from a cell's marker, when that cell floods it: chosen on real frames with hand-drawn borders, where cells
    // otherwise leak through the faint stretches of their borders and their areas scatter.
    double Compactness = 150.0;
};

enum class TTracedStatus {
    Traced,      // every field holds its figure
    EmptyRegion, // the region has no pixel inside its outline on the frame: nothing traced
    NoMarkers,   // no marker lies in the traced area: nothing traced
    NoCells,     // traced, but no cell lies wholly inside the region: figures all 0
    BadScale,    // the calibration is not a finite number above 0: nothing traced
};

// One cell grown from one marker.
struct TTracedCell {
    int32_t Marker = 0; // its index in the marker table, and its value in Labels
    int32_t Row = 0;    // the marker
    int32_t Col = 0;
    double Pixels = 0.0;  // its own pixels plus its shares of the border pixels around it
    double AreaUm2 = 0.0; // Pixels in whole µm²
    int Sides = 0;        // neighbouring traced cells
    bool Kept = false;    // wholly inside the region: only these count in the figures
};

struct TTracedFigures {
    int CellCount = 0;
    double Density = 0.0;          // cells/mm², whole: kept cells over their summed area, as the tessellation's
    double MeanArea = 0.0;         // µm²
    double AreaSD = 0.0;           // µm², population
    double AreaCV = 0.0;           // AreaSD / MeanArea
    double HexagonalPercent = 0.0; // share of six-sided kept cells, %
    double AnalysedArea = 0.0;     // mm², the kept cells' summed area

    bool operator==(const TTracedFigures&) const = default;
};

// Value of Labels for a border pixel, and for a pixel outside the traced area.
inline constexpr int32_t kTracedBorder = 0;
inline constexpr int32_t kTracedOutside = -1;

struct TTracedCells {
    TTracedStatus Status = TTracedStatus::EmptyRegion;
    TTracedFigures Figures;
    std::vector<TTracedCell> Cells; // one per marker in the traced area, in the table's order
    std::vector<int32_t> Labels;    // 640x480 row-major: a cell's marker index, kTracedBorder or kTracedOutside;
                                    // empty when nothing was traced
};

// Traces the cells of the 640x480 grey frame around the markers 1..n of the table that lie in the region
// (pixels left..right-1, top..bottom-1, clamped to the frame) widened by params.Margin, with pixelToMM
// millimetres per pixel. Each border line is one pixel wide and belongs to no cell; for the areas each border
// pixel is shared equally among the distinct cells among its eight neighbours, so the cells' areas add up to the
// traced area. Two cells are neighbours when at least params.MinSharedBorder border pixels touch those two cells
// and no third; a crossing of borders makes no neighbours. A cell is kept (counted in the figures) when the centre
// of its own pixels lies inside the region, as a count by hand takes the cells whose centre is inside, and none of
// its pixels lies on the traced area's outermost rows or columns, where it may be cut short. The same inputs
// always give the same result. Throws std::invalid_argument when grey does not hold 640x480 bytes.
TTracedCells TraceCells(std::span<const uint8_t> grey, const TMarkerTable& markers, const TRegion& region,
                        double pixelToMM, const TTraceParams& params = {});
