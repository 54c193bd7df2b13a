// Frames and masks for the analysis tests: synthetic endothelium and small hand-drawn patterns.
#pragma once

#include "MarkerTable.h"
#include "SynthEndothelium.h"

#include <cstdint>
#include <vector>

// A synthetic endothelium frame of 640x480 with the given density (cells/mm²) and seed; other settings are
// the generator's defaults unless changed through `params`.
TSynthFrame SynthFrame(double density, uint64_t seed, TSynthParams params = {});

// The selection rectangle over the evenly lit band of a synthetic frame, kept `margin` pixels inside it.
struct TRect {
    int Left, Top, Right, Bottom;
};
TRect FieldRect(const TSynthParams& params, int margin = 8);

// A grey frame of one level with bright Gaussian spots of the given centres, sigma and height added.
struct TSpot {
    double Row, Col;
};
std::vector<uint8_t> SpotFrame(const std::vector<TSpot>& spots, double sigma = 3.0, double level = 30.0,
                               double height = 170.0);

// An empty 640x480 mask plane with the listed (row, col) pixels set to 255.
std::vector<double> MaskWith(const std::vector<std::pair<int, int>>& pixels);

// A marker table of the given (row, col) markers in the given order (not sorted).
TMarkerTable TableOf(const std::vector<std::pair<int, int>>& markers);
