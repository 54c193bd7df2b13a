// The operator's corrections of a frame's cells: a click on the enlarged view mapped to the image, and adding,
// deleting and restoring cells, each followed by the rebuild, the redraw, the cut-outs and the figures.
#pragma once

#include "AnalysisOverlay.h"

#include <optional>
#include <vector>

class TBFrameBuffer;

// The enlarged view shows the region twice its size, then 1.2 times that.
inline constexpr double kZoomFactor = 2.0;
inline constexpr double kZoomExtra = 1.2;

struct TImagePoint {
    int Row = 0;
    int Col = 0;

    bool operator==(const TImagePoint&) const = default;
};

// The image pixel under position (x, y) of the enlarged view of a region: column R(Left + R(x / 2) / 1.2), row
// likewise from Top (R rounds half to even). None when that pixel is not on the 640x480 picture.
std::optional<TImagePoint> ZoomViewToImage(int x, int y, const TRegion& region);

enum class TMouseButton { Left, Right, Other };
// The pressed button of the group "Edição de células".
enum class TEditTool { Add, Delete };
enum class TCellEdit { None, Add, Delete };

// The edit a click asks for: left with the add tool or with Ctrl adds; otherwise left with the delete tool or
// right with Ctrl deletes; any other click nothing.
TCellEdit EditForClick(TMouseButton button, bool ctrl, TEditTool tool);

// Edits the cells of one frame buffer's frames and redraws them in review mode into one overlay.
class TCellEditor {
public:
    // The buffer and overlay must outlive the editor; pixelToMM is the scale of the figures.
    TCellEditor(TBFrameBuffer& buffer, TAnalysisOverlay& overlay, double pixelToMM);

    // Adds a hand-placed marker at the image pixel (nothing when one is there already or the table is full),
    // rebuilds the tessellation and redraws frame i. NotDrawn, with nothing changed, when the frame has no
    // valid region or tessellation or the pixel is off the picture.
    TRedrawResult AddCell(int i, TImagePoint at, const TOverlayDisplay& display);
    // Removes the cell under the image pixel (nothing on background), rebuilds and redraws; NotDrawn as above.
    TRedrawResult DeleteCell(int i, TImagePoint at, const TOverlayDisplay& display);
    // Puts back the markers of the first detection, rebuilds and redraws with outlines and centres and without
    // side colours; NotDrawn as above.
    TRedrawResult RestoreDetection(int i, const TOverlayDisplay& display);
    // A click at (x, y) of frame i's enlarged view: the edit it asks for at the pixel under it. NotDrawn when the
    // click asks for none or falls off the picture.
    TRedrawResult Click(int i, int x, int y, TMouseButton button, bool ctrl, TEditTool tool,
                        const TOverlayDisplay& display);

    // The markers of frame i as they stand, to be put back with ReplaceMarkers; empty when the frame cannot be
    // edited.
    std::vector<TCellMarker> MarkersOf(int i) const;
    // Puts back markers taken with MarkersOf (an undo or redo of an edit), rebuilds and redraws; NotDrawn as
    // above, and when the markers are not a table's.
    TRedrawResult ReplaceMarkers(int i, const std::vector<TCellMarker>& markers, const TOverlayDisplay& display);

    // The display a restore redraws with: the transparency of `display`, outlines and centres, no side colours.
    static TOverlayDisplay RestoredDisplay(const TOverlayDisplay& display);

private:
    bool Editable(int i) const;
    TRedrawResult RebuildAndRedraw(int i, const TOverlayDisplay& display);

    TBFrameBuffer& FBuffer;
    TAnalysisOverlay& FOverlay;
    double FPixelToMM;
};
