// Frame geometry and the fixed-size marker table that detection hands to the tessellation.
#pragma once

#include <array>
#include <cstdint>

constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 480;
constexpr int kFramePixels = kFrameWidth * kFrameHeight;

// Entries 1..kMarkerCapacity hold markers; entry 0 is the header.
constexpr int kMarkerCapacity = 15000;
constexpr int kMarkerTableSize = kMarkerCapacity + 1;

// A detection with more components than this is void (count 0).
constexpr int kMaxDetectedMarkers = 1300;

// One cell marker. While labelling, Row and Col hold the running sums of the component's rows and columns.
struct TCellMarker {
    int32_t Row = 0;
    int32_t Col = 0;
    int32_t PixelCount = 0;
    int32_t Manual = 0; // 1 for a marker added by hand

    bool operator==(const TCellMarker&) const = default;
};

// Entry 0: Row = marker count n (Col and PixelCount repeat it); entries 1..n sorted by ascending Row.
using TMarkerTable = std::array<TCellMarker, kMarkerTableSize>;

// The marker count held in the header of a table.
inline int MarkerCountOf(const TMarkerTable& table) { return table[0].Row; }
