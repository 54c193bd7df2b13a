// Cell edits on a frame of the buffer, each one complete: edit, rebuild, redraw, cut-outs and figures.
#include "CellEditor.h"

#include "UBFrameBuffer.h"

#include <cmath>
#include <stdexcept>

std::optional<TImagePoint> ZoomViewToImage(int x, int y, const TRegion& region)
{
    // Each axis is rounded twice: first the view position halved to a whole pixel, then the offset
    // back on the picture. For example, x = 100 over Left = 50 gives R(50) / 1.2 = 41.67, so the
    // column is R(91.67) = 92; x = 3 gives R(1.5) = 2.
    const double col = std::nearbyint(region.Left + std::nearbyint(x / kZoomFactor) / kZoomExtra);
    const double row = std::nearbyint(region.Top + std::nearbyint(y / kZoomFactor) / kZoomExtra);
    // The view of a selection that reaches the picture's far edge maps its last pixels one past it; such a
    // click (or one outside the view) edits nothing instead of reaching beyond the tessellation's planes.
    if (!(col >= 0.0 && col < kFrameWidth && row >= 0.0 && row < kFrameHeight))
        return std::nullopt;
    // Both values lie in 0..639 and 0..479 here, so the casts to int are exact.
    return TImagePoint{static_cast<int>(row), static_cast<int>(col)};
}

TCellEdit EditForClick(TMouseButton button, bool ctrl, TEditTool tool)
{
    // Add is tested first, so a left click with Ctrl adds even while the delete tool is pressed. A
    // right click without Ctrl, or any other button, asks for nothing.
    if (button == TMouseButton::Left && (tool == TEditTool::Add || ctrl))
        return TCellEdit::Add;
    if ((button == TMouseButton::Left && tool == TEditTool::Delete) || (button == TMouseButton::Right && ctrl))
        return TCellEdit::Delete;
    return TCellEdit::None;
}

TCellEditor::TCellEditor(TBFrameBuffer& buffer, TAnalysisOverlay& overlay, double pixelToMM)
    : FBuffer(buffer), FOverlay(overlay), FPixelToMM(pixelToMM)
{
}

TOverlayDisplay TCellEditor::RestoredDisplay(const TOverlayDisplay& display)
{
    // The fields in declaration order: no side colours, centres and edges on, and the caller's
    // transparency.
    return {false, true, true, display.Transparency};
}

// Every edit dereferences the frame's matrix, so this check must come before any of them.
bool TCellEditor::Editable(int i) const { return FBuffer.HasValidRegion(i) && FBuffer.GetMatrix(i) != nullptr; }

TRedrawResult TCellEditor::RebuildAndRedraw(int i, const TOverlayDisplay& display)
{
    // The markers changed, so the tessellation is rebuilt before Redraw draws its edges and
    // recomputes the figures from its cells. Without the rebuild, the view and the figures would
    // still show the previous cells.
    FBuffer.GetMatrix(i)->Build();
    return FOverlay.Redraw(FBuffer, i, TOverlayMode::Review, display, FPixelToMM);
}

TRedrawResult TCellEditor::AddCell(int i, TImagePoint at, const TOverlayDisplay& display)
{
    // The point is checked again here because callers may pass one that did not come from
    // ZoomViewToImage.
    if (!Editable(i) || at.Row < 0 || at.Row >= kFrameHeight || at.Col < 0 || at.Col >= kFrameWidth)
        return TRedrawResult::NotDrawn;
    try {
        FBuffer.GetMatrix(i)->AddMarker(at.Row, at.Col);
    } catch (const std::length_error&) {
        // A full marker table takes no more cells; the frame is redrawn as it stands.
    }
    return RebuildAndRedraw(i, display);
}

TRedrawResult TCellEditor::DeleteCell(int i, TImagePoint at, const TOverlayDisplay& display)
{
    if (!Editable(i) || at.Row < 0 || at.Row >= kFrameHeight || at.Col < 0 || at.Col >= kFrameWidth)
        return TRedrawResult::NotDrawn;
    FBuffer.GetMatrix(i)->DeleteCellAt(at.Row, at.Col);
    return RebuildAndRedraw(i, display);
}

TRedrawResult TCellEditor::RestoreDetection(int i, const TOverlayDisplay& display)
{
    if (!Editable(i))
        return TRedrawResult::NotDrawn;
    FBuffer.RestoreDetection(i);
    return FOverlay.Redraw(FBuffer, i, TOverlayMode::Review, RestoredDisplay(display), FPixelToMM);
}

std::vector<TCellMarker> TCellEditor::MarkersOf(int i) const
{
    return Editable(i) ? FBuffer.GetMatrix(i)->MarkerEntries() : std::vector<TCellMarker>{};
}

TRedrawResult TCellEditor::ReplaceMarkers(int i, const std::vector<TCellMarker>& markers,
                                          const TOverlayDisplay& display)
{
    if (!Editable(i))
        return TRedrawResult::NotDrawn;
    try {
        FBuffer.GetMatrix(i)->SetMarkers(markers);
    } catch (const std::invalid_argument&) {
        // A rejected list returns before the rebuild, so the frame is neither rebuilt nor redrawn.
        return TRedrawResult::NotDrawn;
    }
    return RebuildAndRedraw(i, display);
}

TRedrawResult TCellEditor::Click(int i, int x, int y, TMouseButton button, bool ctrl, TEditTool tool,
                                 const TOverlayDisplay& display)
{
    const TCellEdit edit = EditForClick(button, ctrl, tool);
    // The edit is chosen before the click is mapped, and Editable is checked before GetRegion, so
    // a click that edits nothing never reads the region.
    if (edit == TCellEdit::None || !Editable(i))
        return TRedrawResult::NotDrawn;
    const std::optional<TImagePoint> at = ZoomViewToImage(x, y, FBuffer.GetRegion(i));
    if (!at)
        return TRedrawResult::NotDrawn;
    return edit == TCellEdit::Add ? AddCell(i, *at, display) : DeleteCell(i, *at, display);
}
