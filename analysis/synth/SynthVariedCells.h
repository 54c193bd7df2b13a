// Synthetic endothelium whose truth is the drawn cells themselves: cells of varied size and shape (a power
// tessellation of randomly packed discs of varied radius), with each cell's true area and sides, for measuring
// a morphometry against what was drawn.
#pragma once

#include "SynthEndothelium.h"

#include <cstdint>
#include <vector>

// How much the drawn cells differ from one another.
struct TSynthVariation {
    double AreaSpread = 0.30;   // log-normal sigma of the packed discs' radii: the cells' spread of size
    double BorderSpread = 0.40; // each cell's border width differs by up to this fraction of BorderWidth
    double BodySpread = 0.10;   // each cell's body level differs by up to this fraction of BodyLevel
    double Vignette = 0.20;     // darkening from the frame's centre to its corners (0 = none)
};

// Two cells are neighbours when they meet along at least this many pairs of side-by-side pixels: a meeting
// at a corner or over one pixel is no border a picture shows.
inline constexpr int kSynthMinSharedPixels = 2;

// One drawn cell: the pixels nearest its disc in the power sense, half of its border included.
struct TSynthTrueCell {
    double Row = 0.0; // centroid
    double Col = 0.0;
    int Area = 0;                                 // pixels inside the frame
    int Sides = 0;                                // neighbouring cells (see kSynthMinSharedPixels)
    int Top = 0, Left = 0, Bottom = 0, Right = 0; // bounding box, inclusive
};

struct TSynthTruth {
    TSynthFrame Frame;           // the picture; Frame.Cells holds the same cells as Cells, in the same order
    std::vector<int32_t> Labels; // per pixel, row-major: index of its cell in Cells
    std::vector<TSynthTrueCell> Cells;
};

// The true figures of the cells wholly inside a region: none of their pixels on or beyond the region's
// outermost rows and columns (the region covers columns left..right-1 and rows top..bottom-1).
struct TSynthTrueFigures {
    int CellCount = 0;
    double MeanArea = 0.0;         // µm²
    double AreaCV = 0.0;           // population SD / mean
    double HexagonalPercent = 0.0; // share of six-sided cells, %
    double Density = 0.0;          // cells/mm²: count over the cells' summed area
};

// Draws a frame of varied cells with the picture settings of params (its SizeVariation is not used, FieldWidth
// and Illumination are). The same parameters and seed give the same frame. Throws std::invalid_argument on
// parameters out of range, as GenerateEndothelium, or a spread outside 0..1.
TSynthTruth GenerateVariedEndothelium(const TSynthParams& params, const TSynthVariation& variation = {});

// The figures of the cells whose centroid lies inside the region (pixels left..right-1, top..bottom-1), as a count
// by hand takes them, leaving out those the frame's edge cuts short; with mmPerPixel millimetres per pixel; all 0
// when there is none.
TSynthTrueFigures TrueFigures(const TSynthTruth& truth, int left, int top, int right, int bottom, double mmPerPixel);
