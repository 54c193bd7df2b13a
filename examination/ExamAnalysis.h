// The analysis steps of the pages "Imagens capturadas" and "Edição" over the session's frames, each one
// complete: the selection or edit, the analysis or rebuild, the drawing into the window's one overlay, the
// cut-outs and the figures. The pages call these; tests run them the same way without a screen.
#pragma once

#include "AnalysisDriver.h"
#include "AnalysisOverlay.h"
#include "CellEditor.h"
#include "EditingDisplay.h"

#include <QPoint>
#include <vector>

class TBFrameBuffer;
class TExamSession;

// True when frame i of the buffer has a valid region and a tessellation.
bool IsAnalysedFrame(const TBFrameBuffer& buffer, int i);

// What a selection, a pachymetry drag or a sensitivity change came to.
struct TSelectionOutcome {
    TAnalysisResult Analysis = TAnalysisResult::NoRegion; // TooFewCells: the warning was shown
    bool Drawn = false; // View() holds the frame's analysis after selection
};

class TExamAnalysis {
public:
    // pixelToMM scales the figures; the enhancement is that of the drawing.
    TExamAnalysis(TExamSession& session, double pixelToMM, const TEnhanceSettings& enhance);
    // Scale, enhancement and outline style from the loaded settings (no scale and the factory look when none
    // are loaded).
    explicit TExamAnalysis(TExamSession& session);

    // The 640x480 picture drawn last (the frame with its overlay).
    const QImage& View() const { return FOverlay.View(); }
    double PixelToMM() const { return FPixelToMM; }
    // The display chosen on "Edição"; its transparency also serves the drawing after a selection and the
    // review drawing after a step.
    const TEditingDisplay& Display() const { return FDisplay; }
    void SetDisplay(const TEditingDisplay& display) { FDisplay = display; }
    // "Bordas traçadas", one choice for "Imagens capturadas" and "Edição": the traced borders over the frame
    // shown. Off when the window opens.
    bool TracedBordersShown() const { return FTracedBorders; }
    void ShowTracedBorders(bool shown) { FTracedBorders = shown; }
    // The picture of frame i as a page shows it, whose pixel (0, 0) is the frame's pixel origin: with the traced
    // borders over it when they are chosen and the frame has a tessellation, else as it is.
    QImage Shown(int i, const QImage& picture, QPoint origin = {}) const;

    // A completed left-button selection over frame i: its region, the automatic pachymetry, the analysis
    // with the frame's own sensitivity and the use flag; an analysis is drawn after selection. With too few
    // cells the warning is shown and the region cleared.
    TSelectionOutcome SelectRegion(int i, QPoint start, QPoint end);
    // A right-button drag over frame i: the pachymetry marks x1, x2 and |x2 - x1|, then the frame's analysis
    // is drawn after selection with the new lines. The frame's region is not changed, and a tessellation
    // already made for it is kept with its hand edits.
    TSelectionOutcome MeasurePachymetry(int i, int x1, int x2);
    // A sensitivity button over frame i: stores the value, then analyses anew with it (nothing more when the
    // frame has no valid region).
    TSelectionOutcome ChangeSensitivity(int i, double sensitivity);

    // Frame i's analysis drawn again in review mode with outlines and centres, without side colours (after a
    // step to the frame); NotDrawn when it has none.
    TRedrawResult DrawForReview(int i);
    // Frame i drawn in review mode with the display chosen on "Edição"; puts the frame back in use.
    TRedrawResult Redisplay(int i);
    // A click at (x, y) of frame i's enlarged view: the cell edit it asks for, the rebuild and the redraw;
    // NotDrawn when it asks for none or falls off the picture.
    TRedrawResult EditClick(int i, int x, int y, TMouseButton button, bool ctrl, TEditTool tool);
    // "Restaurar detecção" on frame i: the first detection's markers back, rebuilt and redrawn with outlines
    // and centres and without side colours.
    TRedrawResult RestoreDetection(int i);
    // Frame i's markers as they stand, and putting such markers back (an undo or redo), rebuilt and redrawn
    // with the display chosen on "Edição".
    std::vector<TCellMarker> MarkersOf(int i);
    TRedrawResult ReplaceMarkers(int i, const std::vector<TCellMarker>& markers);

    // The frames the page "Edição" lists: those with a valid region and a tessellation, in frame order. A
    // report frame no longer among them (its region was cleared since) is given up.
    std::vector<int> AnalysedFrames();
    // True when frame i has a valid region and a tessellation.
    bool IsAnalysed(int i) const;
    // "Gerar relatório" is enabled while the report frame is an analysed frame.
    bool CanGenerateReport() const;

private:
    TSelectionOutcome Analyse(int i, double sensitivity);
    TSelectionOutcome DrawAfterSelection(int i, TAnalysisResult analysis);
    TOverlayDisplay SelectionDisplay() const;

    TExamSession& FSession;
    double FPixelToMM;
    TAnalysisOverlay FOverlay;
    TEditingDisplay FDisplay;
    bool FTracedBorders = false;
};
