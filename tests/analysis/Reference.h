// Plain transcriptions of the detection and tessellation procedures, step by step as they are defined:
// the references that the optimised core is compared with, bit for bit.
#pragma once

#include "MarkerTable.h"
#include "VoronoiDistMatrix.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ref {

struct TDetection {
    std::vector<double> Source, Smoothed, Laplace, Mask, Labels;
    TMarkerTable Markers{};
};

struct TTessellation {
    std::vector<int32_t> Labels, Edge;
    TCellTable Cells{};
    std::vector<TVertex> Vertices; // without a header entry
};

void Stretch(std::vector<double>& plane, int left, int top, int right, int bottom);
// In place when in == out, exactly like the raster loop does.
void Convolve(const double* in, double* out, const long double k[3][3]);
void Label(const std::vector<double>& mask, std::vector<double>& labels, TMarkerTable& table);
void Sort(TMarkerTable& table, int lo, int hi);

std::unique_ptr<TDetection> FindMarkers(const std::vector<uint8_t>& grey, int passes, double sensitivity, int left,
                                        int top, int right, int bottom);
std::unique_ptr<TTessellation> Build(const TMarkerTable& markers);

} // namespace ref
