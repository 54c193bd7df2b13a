/*
 * Carries out the selection, pachymetry, sensitivity, review and edit steps over the session's
 * current frame buffer, and draws each result into the one overlay it owns. The transparency
 * chosen on "Edição" is shared by the drawing after selection, the review drawing and the edit
 * redraws.
 */
#include "ExamAnalysis.h"

#include "ExamSession.h"
#include "TracedOverlay.h"
#include "UBIniSettings.h"

#include <cstdlib>

namespace {

// With no settings loaded, the scale is 0.
double PixelToMMSetting() { return IniSettings ? IniSettings->GetPixelToMM() : 0.0; }

TEnhanceSettings EnhanceSetting() { return IniSettings ? EnhanceSettingsOf(*IniSettings) : TEnhanceSettings{}; }

} // namespace

TExamAnalysis::TExamAnalysis(TExamSession& session, double pixelToMM, const TEnhanceSettings& enhance)
    : FSession(session), FPixelToMM(pixelToMM), FOverlay(enhance)
{
}

TExamAnalysis::TExamAnalysis(TExamSession& session) : TExamAnalysis(session, PixelToMMSetting(), EnhanceSetting())
{
    // The outline style comes only from loaded settings; otherwise the overlay keeps the style it
    // was built with.
    if (IniSettings)
        FOverlay.SetOutlineStyle(OutlineStyleOf(*IniSettings));
}

TSelectionOutcome TExamAnalysis::DrawAfterSelection(int i, TAnalysisResult analysis)
{
    // Only an Analysed result is drawn. Every other result comes back with Drawn false, and
    // TooFewCells also shows its warning.
    TSelectionOutcome outcome{analysis, false};
    if (analysis == TAnalysisResult::TooFewCells)
        ShowTooFewCellsWarning();
    if (analysis == TAnalysisResult::Analysed)
        outcome.Drawn = FOverlay.Redraw(FSession.FrameBuffer(), i, TOverlayMode::AfterSelection, SelectionDisplay(),
                                        FPixelToMM) != TRedrawResult::NotDrawn;
    return outcome;
}

TSelectionOutcome TExamAnalysis::Analyse(int i, double sensitivity)
{
    TBFrameBuffer& buffer = FSession.FrameBuffer();
    const TAnalysisRun run = AnalyseFrame(buffer, i, sensitivity, FPixelToMM);
    // The use flag follows whether a valid region survived the analysis, so a frame left without
    // one drops out of the report.
    buffer.SetUseInReport(i, buffer.HasValidRegion(i));
    return DrawAfterSelection(i, run.Result);
}

TSelectionOutcome TExamAnalysis::SelectRegion(int i, QPoint start, QPoint end)
{
    const TAnalysisRun run =
        SelectRegionAndAnalyse(FSession.FrameBuffer(), i, start.x(), start.y(), end.x(), end.y(), FPixelToMM);
    return DrawAfterSelection(i, run.Result);
}

TSelectionOutcome TExamAnalysis::MeasurePachymetry(int i, int x1, int x2)
{
    TBFrameBuffer& buffer = FSession.FrameBuffer();
    // The distance ignores the drag direction: x1 = 120 and x2 = 80 store 40.
    buffer.SetPach(i, x1, x2, std::abs(x2 - x1));
    // The tessellation of the frame's region already stands (perhaps with cells added or deleted by hand);
    // detecting again would only repeat the first detection and lose those edits. The lines are redrawn.
    if (IsAnalysed(i))
        return DrawAfterSelection(i, TAnalysisResult::Analysed);
    // When there is no tessellation yet, a full analysis runs at the frame's stored sensitivity.
    return Analyse(i, buffer.GetSensitivity(i));
}

TSelectionOutcome TExamAnalysis::ChangeSensitivity(int i, double sensitivity)
{
    FSession.FrameBuffer().SetSensitivity(i, sensitivity);
    // The value is kept even without a valid region; the default outcome is NoRegion and not
    // drawn.
    if (!FSession.FrameBuffer().HasValidRegion(i))
        return {};
    return Analyse(i, sensitivity);
}

TOverlayDisplay TExamAnalysis::SelectionDisplay() const
{
    // Outlines and centres without side colours, at the transparency the operator chose on the editing page.
    return {false, true, true, FDisplay.Transparency};
}

TRedrawResult TExamAnalysis::DrawForReview(int i)
{
    return FOverlay.Redraw(FSession.FrameBuffer(), i, TOverlayMode::Review, SelectionDisplay(), FPixelToMM);
}

QImage TExamAnalysis::Shown(int i, const QImage& picture, QPoint origin) const
{
    // The traced borders go on a copy, so the caller's picture is left as it was.
    QImage shown = picture;
    if (FTracedBorders)
        DrawTracedOverlay(shown, FSession.FrameBuffer(), i, FPixelToMM, origin);
    return shown;
}

TRedrawResult TExamAnalysis::Redisplay(int i)
{
    return FOverlay.Redraw(FSession.FrameBuffer(), i, TOverlayMode::Review, FDisplay.Overlay(), FPixelToMM);
}

TRedrawResult TExamAnalysis::EditClick(int i, int x, int y, TMouseButton button, bool ctrl, TEditTool tool)
{
    // The editor is made for each edit: the session replaces its frame buffer when the frames are discarded.
    TCellEditor editor(FSession.FrameBuffer(), FOverlay, FPixelToMM);
    return editor.Click(i, x, y, button, ctrl, tool, FDisplay.Overlay());
}

TRedrawResult TExamAnalysis::RestoreDetection(int i)
{
    TCellEditor editor(FSession.FrameBuffer(), FOverlay, FPixelToMM);
    return editor.RestoreDetection(i, FDisplay.Overlay());
}

std::vector<TCellMarker> TExamAnalysis::MarkersOf(int i)
{
    // The edit history uses this to record the markers before and after an edit, and
    // ReplaceMarkers to put them back.
    return TCellEditor(FSession.FrameBuffer(), FOverlay, FPixelToMM).MarkersOf(i);
}

TRedrawResult TExamAnalysis::ReplaceMarkers(int i, const std::vector<TCellMarker>& markers)
{
    TCellEditor editor(FSession.FrameBuffer(), FOverlay, FPixelToMM);
    return editor.ReplaceMarkers(i, markers, FDisplay.Overlay());
}

bool IsAnalysedFrame(const TBFrameBuffer& buffer, int i)
{
    // The bounds are checked first, so -1 (the report frame when none is chosen) is false before
    // the buffer is asked.
    return i >= 0 && i < buffer.FrameCount() && buffer.HasValidRegion(i) && buffer.GetMatrix(i) != nullptr;
}

bool TExamAnalysis::IsAnalysed(int i) const { return IsAnalysedFrame(FSession.FrameBuffer(), i); }

std::vector<int> TExamAnalysis::AnalysedFrames()
{
    std::vector<int> frames;
    for (int i = 0; i < FSession.FrameBuffer().FrameCount(); ++i)
        if (IsAnalysed(i))
            frames.push_back(i);
    // Listing the frames also drops a report frame that is no longer analysed.
    if (!CanGenerateReport())
        FSession.SetReportFrame(-1);
    return frames;
}

bool TExamAnalysis::CanGenerateReport() const { return IsAnalysed(FSession.ReportFrame()); }
