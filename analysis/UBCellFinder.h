// The cell-marker finder: turns one grey endothelium frame into one marker per bright cell body.
#pragma once

#include "MarkerTable.h"
#include "PlaneCache.h"
#include "PolycyteProcessing.h"

#include <cstdint>
#include <span>
#include <vector>

// Sensitivities offered on the region-selection page; less negative finds more and larger markers.
inline constexpr double kSensitivityLow = -3.5;
inline constexpr double kSensitivityNormal = -3.0;
inline constexpr double kSensitivityHigh = -2.5;

// Smoothing passes after the first one, as the examination window runs the detection.
inline constexpr int kDefaultSmoothPasses = 5;

class TCMFinder {
public:
    // Copies the 640x480 grey frame into Source; all other planes and the marker table start zeroed.
    // Throws std::invalid_argument when the frame does not hold 640x480 bytes.
    explicit TCMFinder(std::span<const uint8_t> grey);

    // Runs the detection with 1 + smoothPasses smoothing passes; the selection rectangle (inclusive, inside the
    // image) only sets the grey range of the contrast stretch. Afterwards Markers() holds the result, with a
    // count of 0 when more than 1300 components were found. Throws std::invalid_argument on bad arguments.
    void FindMarkers(int smoothPasses, double sensitivity, int left, int top, int right, int bottom);

    // The marker table; the count is entry 0's Row.
    const TMarkerTable& Markers() const { return *FMarkers; }
    int MarkerCount() const { return (*FMarkers)[0].Row; }

    // The working planes as the last FindMarkers left them.
    std::span<const double> Source() const { return FSource; }
    std::span<const double> Smoothed() const { return FSmoothed; }
    std::span<const double> Laplace() const { return FLaplace; }
    std::span<const double> Mask() const { return FMask; }
    std::span<const double> Labels() const { return FLabels; }

private:
    TCachedObject<TMarkerTable> FMarkers;
    TCachedBlock FPlaneBlock; // the five planes, one after another
    std::span<double> FSource;
    std::span<double> FSmoothed;
    std::span<double> FLaplace;
    std::span<double> FMask;
    std::span<double> FLabels;
    TFillStack FFillStack;
};
