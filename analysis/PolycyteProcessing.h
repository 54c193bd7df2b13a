// Image operations of the cell-marker detection, each a free function over 640x480 row-major planes.
//
// Every function checks its buffer sizes and arguments once at entry and throws std::invalid_argument on
// bad input; the loops inside trust them and never allocate.
#pragma once

#include "MarkerTable.h"

#include <array>
#include <cstdint>
#include <memory_resource>
#include <span>
#include <vector>

using TKernel3x3 = std::array<std::array<long double, 3>, 3>;

// Smoothing kernel (1/5.5) x [0.449 0.67 0.449; 0.67 1 0.67; 0.449 0.67 0.449], held as the long double
// values nearest to 449/5500, 67/550 and 2/11. Its sum is slightly below 1.
inline constexpr long double kSmoothCorner = 449.0L / 5500.0L;
inline constexpr long double kSmoothEdge = 67.0L / 550.0L;
inline constexpr long double kSmoothCentre = 2.0L / 11.0L;
inline constexpr TKernel3x3 kSmoothingKernel = {{{kSmoothCorner, kSmoothEdge, kSmoothCorner},
                                                 {kSmoothEdge, kSmoothCentre, kSmoothEdge},
                                                 {kSmoothCorner, kSmoothEdge, kSmoothCorner}}};
inline constexpr TKernel3x3 kLaplacianKernel = {{{1.0L, 2.0L, 1.0L}, {2.0L, -12.0L, 2.0L}, {1.0L, 2.0L, 1.0L}}};

// One frame of the depth-first fill's explicit stack: a pixel index and the next direction to test.
struct TFillFrame {
    int32_t Index;
    int32_t Direction;
};
using TFillStack = std::pmr::vector<TFillFrame>;

// Copies a 640x480 grey frame into a plane as values 0.0..255.0.
void GreyToPlane(std::span<const uint8_t> grey, std::span<double> plane);

// Stretches the plane in place so the grey range measured in the selection grown by 8 pixels (limited to the
// image) maps onto 0..255. A uniform measuring window gives a zero plane. The selection must lie in the image.
void StretchContrast(std::span<double> plane, int left, int top, int right, int bottom);

// Writes rows 1..478 and columns 1..638 of `out` with the 3x3 convolution of `in`: nine products rounded to
// long double, summed in raster order of the kernel, rounded once to double. `in` and `out` may be the same
// plane, in which case the pass works in place in raster order (the row above and the pixel to the left
// already hold this pass's results). Other partial overlaps are rejected.
void Convolve3x3(std::span<const double> in, std::span<double> out, const TKernel3x3& kernel);

// Convolve3x3 with the smoothing kernel.
void SmoothPass(std::span<const double> in, std::span<double> out);

// Convolve3x3 with the Laplacian kernel.
void LaplacePass(std::span<const double> in, std::span<double> out);

// One SmoothPass from `source` into `smoothed`, then `passes` further SmoothPasses in place and, when `laplace`
// is given, a LaplacePass from `smoothed` into it: the same values, computed by two threads. The planes must
// not overlap.
void SmoothPasses(std::span<const double> source, std::span<double> smoothed, int passes,
                  std::span<double> laplace = {});

// Sets mask rows 1..478, columns 1..638 to 255.0 where laplace <= sensitivity, else 0.0. Sensitivity must not
// be NaN.
void ThresholdMarkers(std::span<const double> laplace, std::span<double> mask, double sensitivity);

// Sets to 0.0 a frame of width + 1 pixels on every side of the plane.
void ClearBorder(std::span<double> mask, int width);

// Clears, in raster order and in place, every mask pixel of rows 1..478 and columns 1..638 whose cross sum
// (itself and its four neighbours) is below 510: a pixel survives only with a 4-neighbour that is also set.
void RemoveIsolatedPixels(std::span<double> mask);

// Sets all four fields of all 15001 entries to 0.
void ClearMarkerTable(TMarkerTable& table);

// Sets every value of the plane to 0.0.
void ClearPlane(std::span<double> plane);

// Labels the 4-connected components of the mask (rows 1..478, columns 1..638) and fills the table with their
// centroids, sorted by row. More than 1300 components void the detection (count 0). `labels` and `table`
// must be cleared first; `stack` is working storage, reserved for a whole plane on first use.
void LabelMarkers(std::span<const double> mask, std::span<double> labels, TMarkerTable& table, TFillStack& stack);

// Depth-first fill from (y, x) with label n, testing up, right, down, left: each reached mask pixel is
// labelled and its row, column and count added to entry n (entries past the capacity are not written).
// The start pixel itself is labelled only when the fill comes back to it.
void FloodFillMarker(std::span<const double> mask, std::span<double> labels, TMarkerTable& table, TFillStack& stack,
                     int y, int x, int n);

// Sorts entries lo..hi by ascending Row with the middle-pivot quicksort whose order of equal rows fixes the
// cell numbers; whole entries are swapped. lo and hi must lie in 1..15000 (lo > hi sorts nothing).
void SortMarkersByRow(TMarkerTable& table, int lo, int hi);

// Rounds num / den (den > 0) to the nearest integer, halves to even.
int32_t RoundHalfEven(int64_t num, int64_t den);
