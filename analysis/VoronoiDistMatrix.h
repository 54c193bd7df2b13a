// One frame's tessellation: grows a discrete Voronoi cell around every marker, drops implausible and border
// cells, and finds outlines, vertices, areas and side counts.
#pragma once

#include "MarkerTable.h"
#include "PlaneCache.h"

#include <array>
#include <cstdint>
#include <memory_resource>
#include <span>
#include <vector>

// Outline and vertex codes of the edge map.
inline constexpr int32_t kEdgeOutline = 55;
inline constexpr int32_t kEdgeVertex = 255;

// Cells larger than this many pixels cannot be real and are dropped.
inline constexpr int kLargeCellLimit = 800;

// Room reserved for the wavefront lists and the vertex table; both grow beyond it when a frame needs more.
inline constexpr int kWavefrontReserve = 64000;
inline constexpr int kVertexReserve = 45000;

// Entry k describes the cell of label k; entry 0 is the header (first four fields = marker count n, and
// Sides also counts the vertices touching label 0). A removed cell's entry is all zeros.
struct TCellEntry {
    int32_t Area = 0;
    int32_t Sides = 0;
    int32_t Row = 0;
    int32_t Col = 0;
    int32_t Reserved1 = 0;
    int32_t Reserved2 = 0;

    bool operator==(const TCellEntry&) const = default;
};
using TCellTable = std::array<TCellEntry, kMarkerTableSize>;

// A point where three cells (label 0 included) meet.
struct TVertex {
    int32_t Row = 0;
    int32_t Col = 0;
    int32_t LabelA = 0;
    int32_t LabelB = 0;
    int32_t LabelC = 0;

    bool operator==(const TVertex&) const = default;
};

// Classifies the 2x2 block  a e / b d  (top-left at a): 0 when all four labels are equal, kEdgeVertex when three
// different labels meet (the first pairwise different triple of (a, e, b), (a, e, d), (a, d, b) is written to
// `labels`), otherwise kEdgeOutline.
int32_t ClassifyBlock(int32_t a, int32_t e, int32_t b, int32_t d, std::array<int32_t, 3>& labels);

class TDistMatrix {
public:
    // Copies the table into Markers and OriginalMarkers; labels and edge map start at 0. Throws
    // std::invalid_argument when the count is outside 0..15000 or a marker lies outside the 640x480 image.
    explicit TDistMatrix(const TMarkerTable& markers);

    // Runs the whole tessellation from the current markers.
    void Build();

    // The steps of Build, in its order.
    void ClearPlanes();
    // Grows the cells over a cleared label plane (as ClearPlanes leaves it).
    void GrowCells();
    void ClearLabelBorder();
    void TallyCells();
    void RemoveLargeCells(int limit);
    void RemoveBorderCells();
    void FindVertices();
    void CountSides();

    // Sets to 0 the 8-connected region of pixels sharing the label at (row, col); nothing when that label is 0.
    void EraseRegionAt(int row, int col);

    // The label of a pixel (0 = no cell). Throws std::out_of_range outside the image.
    int LabelAt(int row, int col) const;
    // The Sides field of the cell of that label. Throws std::out_of_range outside 0..15000.
    int SidesOf(int label) const;
    int MarkerCount() const { return (*FMarkers)[0].Row; }

    // Copy-outs of the edge map (640x480 values), the marker table and the cell table.
    void CopyEdgeMap(std::span<int32_t> out) const;
    void CopyMarkers(TMarkerTable& out) const { out = *FMarkers; }
    void CopyCells(TCellTable& out) const { out = *FCells; }

    const TMarkerTable& Markers() const { return *FMarkers; }
    const TMarkerTable& OriginalMarkers() const { return *FOriginalMarkers; }
    const TCellTable& Cells() const { return *FCells; }
    std::span<const int32_t> CellLabels() const { return FCellLabels; }
    std::span<const int32_t> EdgeMap() const { return FEdgeMap; }
    int VertexCount() const { return FVertices[0].Row; }
    // The vertices found by the last FindVertices, without the header entry.
    std::span<const TVertex> Vertices() const { return std::span<const TVertex>(FVertices).subspan(1); }

    // Adds a hand-placed marker unless one already sits at (row, col), keeping the table sorted by row (cells
    // below it are renumbered). The caller rebuilds. Throws std::out_of_range outside the image and
    // std::length_error when the table is full.
    void AddMarker(int row, int col);

    // Removes the marker of the cell under (row, col); nothing on background. The caller rebuilds.
    // Throws std::out_of_range outside the image.
    void DeleteCellAt(int row, int col);

    // Puts back the markers handed to the constructor. The caller rebuilds.
    void RestoreMarkers() { *FMarkers = *FOriginalMarkers; }

    // The header and markers 1..n as they stand: a small copy to put back later with SetMarkers.
    std::vector<TCellMarker> MarkerEntries() const;
    // Puts back entries taken with MarkerEntries; the rest of the table is cleared. The caller rebuilds.
    // Throws std::invalid_argument when the header's count does not match the entries or the table cannot
    // hold them.
    void SetMarkers(std::span<const TCellMarker> entries);

private:
    // One entry of a wavefront list: a pixel, its offset from the marker of its label, and the label.
    struct TFrontEntry {
        int32_t Index;
        int16_t RowOffset;
        int16_t ColOffset;
        int32_t Label;
    };

    template <bool Checked>
    static std::size_t GrowPass(std::span<const TFrontEntry> front, TFrontEntry* out, int32_t* label,
                                int32_t* dist);
    void SetMarkerCount(int n);

    TCachedObject<TMarkerTable> FMarkers;
    TCachedBlock FPlaneBlock; // labels, edge map and distances, one after another
    std::span<int32_t> FCellLabels;
    std::span<int32_t> FEdgeMap;
    std::pmr::vector<TVertex> FVertices; // entry 0: Row = vertex count
    TCachedObject<TCellTable> FCells;
    TCachedObject<TMarkerTable> FOriginalMarkers;
    std::pmr::vector<TFrontEntry> FFront;
    std::pmr::vector<TFrontEntry> FNextFront;
    // Squared distance of each labelled pixel to its marker while the cells grow (kUnreached where no label is
    // set yet). The square root is strictly increasing on these integers (far below 2^52), so comparing squares
    // decides exactly as comparing the distances themselves would.
    std::span<int32_t> FDistance;
    std::pmr::vector<int32_t> FEraseStack; // seeds of the span fill that erases a region
};
