// The pages "Imagens capturadas" and "Edição" without a screen: the selection and its limits, the rubber band,
// the pachymetry drag, the frame steps and the go-to field, the sensitivity on a frame without region, and the
// cell edits, display and report frame over a real analysis of a synthetic endothelium.
#include "CameraTestSupport.h"
#include "CellEditHistory.h"
#include "ExamAnalysis.h"
#include "ExamSaving.h"
#include "ExamSession.h"
#include "FrameNavigation.h"
#include "FramePanel.h"
#include "GreyFrames.h"
#include "RegionSelection.h"
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace {

// Exercises the selection, navigation and analysis classes directly, without widgets.
// TRegionSelection turns presses, moves and releases into corners and band updates, and
// RegionAfter passes the corners through a one-frame buffer, so the expected regions are what a
// frame actually keeps. TFrameNavigation and GoToFieldNumber are checked against ordered tables of
// steps and texts. PageAnalysisTest wraps a two-frame TExamSession with a TExamAnalysis; most of
// its tests call Analyse on frame 0 first, then edit, redisplay, measure or report on it. Scripted
// dialogs record every message shown, so a test can check that one warning appeared, or none.
constexpr double kScale = 0.0014;

// The region a frame keeps after the corners of a selection.
TRegion RegionAfter(const TSelectionCorners& corners)
{
    TBFrameBuffer buffer;
    // The table's expected regions show where this buffer cuts a region: the right edge at 640 and
    // the bottom at 453.
    buffer.AddFrame(GreyFrame(100, 0), {}, -3.0, {}, {}, 100, 0);
    // The corners go in selection order, start then end. The "up and left" case expects the same
    // region as "down and right", so the result is checked only after both the selection and the
    // buffer have handled it.
    buffer.SetRegion(0, corners.Start.x(), corners.Start.y(), corners.End.x(), corners.End.y());
    return buffer.GetRegion(0);
}

TEST(RegionSelection, CornersAndRegionOfFreeAndPredefinedSelections)
{
    // Predefined cases centre a 100 by 240 rectangle on the press and then cut it at the frame.
    // (320, 200) gives 270..370 by 80..320. (630, 440) cuts 680 to 640 and 560 to 453. (5, 5) cuts
    // -45 and -115 to 0, giving 0..55 by 0..125. The rectangle is clipped, not shifted back inside
    // the frame.
    const struct {
        const char* what;
        bool predefined;
        QPoint press, release;
        TRegion region; // all 0: no region
    } cases[] = {
        {"a drag down and right", false, {100, 50}, {300, 200}, {100, 50, 300, 200}},
        {"the same drag up and left", false, {300, 200}, {100, 50}, {100, 50, 300, 200}},
        {"a drag out past the bottom-right corner", false, {600, 400}, {900, 700}, {600, 400, 640, 453}},
        {"a drag out past the top-left corner", false, {40, 30}, {-80, -9}, {0, 0, 40, 30}},
        {"a plain click", false, {200, 200}, {200, 200}, {}},
        {"a thin drag of 50 square pixels", false, {10, 10}, {60, 11}, {}},
        {"predefined in the middle", true, {320, 200}, {320, 200}, {270, 80, 370, 320}},
        {"predefined near the right edge", true, {630, 440}, {630, 440}, {580, 320, 640, 453}},
        {"predefined near the top-left corner", true, {5, 5}, {5, 5}, {0, 0, 55, 125}},
    };
    // A click and a 50 by 1 drag must both yield no region. Every case, including the click, must
    // end with the drag finished.
    for (const auto& c : cases) {
        TRegionSelection selection;
        selection.SetPredefined(c.predefined);
        selection.LeftPress(c.press);
        selection.Move(c.release);
        const TSelectionCorners corners = selection.LeftRelease(c.release);
        EXPECT_FALSE(selection.Dragging()) << c.what;
        EXPECT_EQ(RegionAfter(corners), c.region) << c.what;
    }
}

TEST(RegionSelection, TheRubberBandErasesWhatItDrewAndForgetsAReplacedPicture)
{
    TRegionSelection selection;
    selection.LeftPress({10, 10});
    // The first move has nothing to erase and draws the band from the press to the pointer.
    EXPECT_EQ(selection.Move({50, 40}), (TBandUpdate{std::nullopt, TBandRect{{10, 10}, {50, 40}}}));
    // Each later move returns the previous band to erase and the new one to draw. Here the
    // pointer's y of 900 is held to 453.
    EXPECT_EQ(selection.Move({60, 900}), (TBandUpdate{TBandRect{{10, 10}, {50, 40}}, TBandRect{{10, 10}, {60, 453}}}));
    // After a new picture the old band is no longer on it, so the next move erases nothing.
    // Inverting the old band again would mark the fresh picture.
    selection.PictureReplaced();
    EXPECT_EQ(selection.Move({70, 80}), (TBandUpdate{std::nullopt, TBandRect{{10, 10}, {70, 80}}}));
    selection.LeftRelease({70, 80});
    EXPECT_EQ(selection.Move({90, 90}), TBandUpdate{}) << "no band follows a free-size pointer after the release";

    // Inverting a band twice gives the picture back; once inverts its outline only, corners included.
    QImage picture = GreyFrame(100, 20).convertToFormat(QImage::Format_RGB32);
    const QImage before = picture;
    // The corners are given end-first and pass the picture's edges. The corner checks expect the
    // band ordered and cut at column 639 and row 479.
    const TBandRect band{{650, 500}, {600, 400}}; // reaches off the picture to the right and at the bottom
    InvertRectangle(picture, band);
    for (const QPoint corner : {QPoint(600, 400), QPoint(639, 400), QPoint(600, 479)})
        EXPECT_EQ(qRed(picture.pixel(corner)), 255 - qRed(before.pixel(corner))) << corner.x() << "," << corner.y();
    // A pixel inside the band is untouched, so only the outline is inverted.
    EXPECT_EQ(picture.pixel(615, 420), before.pixel(615, 420)) << "inside the band";
    InvertRectangle(picture, band);
    // Inverting twice restores the picture, which is how a band is erased by drawing it again.
    EXPECT_EQ(picture, before);
}

TEST(RegionSelection, ARightDragMarksThePachymetryInBothSelectionModes)
{
    for (const bool predefined : {false, true}) {
        TRegionSelection selection;
        selection.SetPredefined(predefined);
        selection.RightPress({200, 100});
        // The predefined rectangle stays where it was while the right button is held: following the pointer
        // would move the drag's start.
        EXPECT_EQ(selection.Move({170, 120}, true), TBandUpdate{}) << predefined;
        // The expected marks hold the press x of 200, the release x of 150 and their distance of
        // 50. The same layout appears in the pachymetry test further down.
        EXPECT_EQ(selection.RightRelease({150, 130}), (TPachDrag{200, 150, 50})) << predefined;
    }
}

TEST(FrameNavigation, StepsThroughThreeFramesAndOne)
{
    using enum TNavigation;
    // The lambdas share this navigator and the steps run in order, so each row's expected
    // neighbours depend on the rows before it; -1 means no such frame.
    TFrameNavigation n;
    struct TStep {
        const char* what;
        std::function<TNavigation()> step;
        TNavigation result;
        int previous, current, next;
    };
    // GoTo takes a one-based frame number, so 2 selects index 1. Its third argument is a limit: 2
    // above a limit of 1 is refused. GoNext(1) leaves the stale next of 1 in place, while
    // GoLast(1) reports Moved and recomputes the neighbours even though the current frame stays 0.
    // Entering with no frames leaves no current frame.
    const TStep steps[] = {
        {"enter", [&] { n.Enter(3); return Moved; }, Moved, -1, 0, 1},
        {"previous at the first", [&] { return n.GoPrevious(3); }, Unchanged, -1, 0, 1},
        {"next", [&] { return n.GoNext(3); }, Moved, 0, 1, 2},
        {"next to the last", [&] { return n.GoNext(3); }, Moved, 1, 2, -1},
        {"next at the last", [&] { return n.GoNext(3); }, Unchanged, 1, 2, -1},
        {"previous", [&] { return n.GoPrevious(3); }, Moved, 0, 1, 2},
        {"first", [&] { return n.GoFirst(3); }, Moved, -1, 0, 1},
        {"last", [&] { return n.GoLast(3); }, Moved, 1, 2, -1},
        {"go to 2", [&] { return n.GoTo(2, 3, 300); }, Moved, 0, 1, 2},
        {"go to 3 is last", [&] { return n.GoTo(3, 3, 300); }, Moved, 1, 2, -1},
        {"go to 1 is first", [&] { return n.GoTo(1, 3, 300); }, Moved, -1, 0, 1},
        {"go to 0", [&] { return n.GoTo(0, 3, 300); }, Unchanged, -1, 0, 1},
        {"go to 4 of 3", [&] { return n.GoTo(4, 3, 300); }, Unchanged, -1, 0, 1},
        {"go to 2 above the limit of 1", [&] { return n.GoTo(2, 3, 1); }, Unchanged, -1, 0, 1},
        {"next after the frames went down to one", [&] { return n.GoNext(1); }, Unchanged, -1, 0, 1},
        {"last of one", [&] { return n.GoLast(1); }, Moved, -1, 0, -1},
        {"previous of one", [&] { return n.GoPrevious(1); }, Unchanged, -1, 0, -1},
        {"first without frames", [&] { return n.GoFirst(0); }, NoFrames, -1, 0, -1},
        {"last without frames", [&] { return n.GoLast(0); }, NoFrames, -1, 0, -1},
        {"entering without frames", [&] { n.Enter(0); return Moved; }, Moved, -1, -1, -1},
    };
    for (const TStep& s : steps) {
        EXPECT_EQ(s.step(), s.result) << s.what;
        // All three indices are compared as one array, so a failure prints them together.
        EXPECT_EQ((std::array{n.PreviousFrame(), n.CurrentFrame(), n.NextFrame()}),
                  (std::array{s.previous, s.current, s.next}))
            << s.what;
    }
}

TEST(FrameNavigation, TheGoToFieldTakesOnlyAFrameNumberOfTheCapture)
{
    const struct {
        const char* text;
        std::optional<int> frame;
    } cases[] = {
        {"2", 2},    {" 3 ", 3},   {"0", std::nullopt},   {"4", std::nullopt}, {"-1", std::nullopt},
        {"", std::nullopt}, {"abc", std::nullopt}, {"2,5", std::nullopt}, {"99999999999999999999", std::nullopt},
    };
    // Surrounding spaces are trimmed. Only whole numbers from 1 to the frame count are accepted:
    // zero, negatives, a decimal comma, empty text and a number too large for an int all give
    // nothing.
    for (const auto& c : cases)
        EXPECT_EQ(GoToFieldNumber(QString::fromLatin1(c.text), 3), c.frame) << c.text;
}

// A session holding the synthetic endothelium (frame 0) and a flat frame (frame 1), with the analysis steps.
class PageAnalysisTest : public ::testing::Test {
protected:
    // FAnalysis receives FSession, so it is declared after it; members are built in declaration
    // order, and FDialogs, declared first, is in place before either.
    PageAnalysisTest() : FSession(TExamInputs{}), FAnalysis(FSession, kScale, TEnhanceSettings{})
    {
        // Frame 0 holds the cells the analysis finds. Frame 1 is flat, which the too-few-cells
        // test relies on.
        Buffer().AddFrame(EndotheliumFrame(), {}, -3.0, {}, {}, 100, 0);
        Buffer().AddFrame(GreyFrame(100, 0), {}, -3.0, {}, {}, 100, 0);
    }
    TBFrameBuffer& Buffer() { return FSession.FrameBuffer(); }
    // Reads frame 0's matrix, which exists only after Analyse.
    int Markers() { return Buffer().GetMatrix(0)->MarkerCount(); }
    // Both the analysis and the drawing of the fixed cell rectangle on frame 0 must succeed.
    void Analyse()
    {
        const TSelectionOutcome outcome =
            FAnalysis.SelectRegion(0, {kCellsLeft, kCellsTop}, {kCellsRight, kCellsBottom});
        ASSERT_EQ(outcome.Analysis, TAnalysisResult::Analysed);
        ASSERT_TRUE(outcome.Drawn);
    }
    // A position of the enlarged view over a pixel two rows below the marker of a cell in the region's middle.
    QPoint InsideACell()
    {
        const TRegion r = Buffer().GetRegion(0);
        const TDistMatrix& m = *Buffer().GetMatrix(0);
        // Cells are numbered from 1 to MarkerCount; cells with zero area are skipped.
        for (int k = 1; k <= m.MarkerCount(); ++k) {
            const auto& cell = m.Cells()[k];
            if (cell.Area > 0 && cell.Row >= (r.Top + r.Bottom) / 2) {
                // The view is twice the rounded image offset scaled by 1.2. A cell 10 columns
                // right of the region's left edge gives x = 2 × 12 = 24. Two rows down keeps the
                // click inside the cell but off its marker.
                const QPoint view(2 * static_cast<int>(std::nearbyint((cell.Col - r.Left) * 1.2)),
                                  2 * static_cast<int>(std::nearbyint((cell.Row + 2 - r.Top) * 1.2)));
                // The mapping back must land on the same image pixel, or clicks at this position
                // would edit another cell.
                EXPECT_EQ(ZoomViewToImage(view.x(), view.y(), r), (TImagePoint{cell.Row + 2, cell.Col}));
                return view;
            }
        }
        ADD_FAILURE() << "no cell in the region's lower half";
        // On failure the point (0, 0) is returned so the test can still run on.
        return {};
    }

    // Collects every dialog shown during a test; Shown() lists them.
    TScriptedDialogsScope FDialogs;
    TExamSession FSession;
    TExamAnalysis FAnalysis;
};

TEST_F(PageAnalysisTest, ASensitivityOnAFrameWithoutRegionIsStoredAndAnalysesNothing)
{
    // Frame 0 has no region yet, so the new sensitivity is only stored: no matrix is built and no
    // dialog appears.
    const TSelectionOutcome outcome = FAnalysis.ChangeSensitivity(0, -2.5);
    EXPECT_EQ(outcome.Analysis, TAnalysisResult::NoRegion);
    EXPECT_FALSE(outcome.Drawn);
    EXPECT_EQ(Buffer().GetSensitivity(0), -2.5);
    EXPECT_EQ(Buffer().GetMatrix(0), nullptr);
    EXPECT_TRUE(FDialogs->Shown().isEmpty());
}

TEST_F(PageAnalysisTest, TooFewCellsWarnsClearsTheRegionAndLeavesTheFrameUnused)
{
    // The flat frame yields too few cells in this area.
    const TSelectionOutcome outcome = FAnalysis.SelectRegion(1, {100, 100}, {300, 300});
    EXPECT_EQ(outcome.Analysis, TAnalysisResult::TooFewCells);
    EXPECT_FALSE(Buffer().HasValidRegion(1));
    EXPECT_FALSE(Buffer().GetUseInReport(1));
    // Exactly one warning, captioned AVISO.
    ASSERT_EQ(FDialogs->Shown().size(), 1);
    EXPECT_EQ(FDialogs->Shown().front().caption, QStringLiteral("AVISO"));
}

TEST_F(PageAnalysisTest, EditingClicksFollowTheToolAndCtrl)
{
    Analyse();
    const QPoint at = InsideACell();
    const int detected = Markers();
    const struct {
        const char* what;
        TEditTool tool;
        TMouseButton button;
        bool ctrl;
        int change;
    } cases[] = {
        {"left with Adicionar adds", TEditTool::Add, TMouseButton::Left, false, +1},
        {"Ctrl+left adds under Remover", TEditTool::Delete, TMouseButton::Left, true, +1},
        {"left with Remover deletes", TEditTool::Delete, TMouseButton::Left, false, -1},
        {"Ctrl+right deletes under Adicionar", TEditTool::Add, TMouseButton::Right, true, -1},
        {"right alone does nothing", TEditTool::Add, TMouseButton::Right, false, 0},
        {"the middle button does nothing", TEditTool::Delete, TMouseButton::Other, true, 0},
    };
    // Each case restores the detection afterwards, so every case starts from the detected count.
    // Ctrl reverses the tool: Ctrl+left adds under Remover and Ctrl+right deletes under Adicionar.
    // A click is NotDrawn exactly when nothing changed.
    for (const auto& c : cases) {
        const TRedrawResult result = FAnalysis.EditClick(0, at.x(), at.y(), c.button, c.ctrl, c.tool);
        EXPECT_EQ(result == TRedrawResult::NotDrawn, c.change == 0) << c.what;
        EXPECT_EQ(Markers(), detected + c.change) << c.what;
        ASSERT_NE(FAnalysis.RestoreDetection(0), TRedrawResult::NotDrawn) << c.what;
        EXPECT_EQ(Markers(), detected) << c.what;
    }
    // A click past the picture's far edge edits nothing.
    EXPECT_EQ(FAnalysis.EditClick(0, 100000, 100000, TMouseButton::Left, false, TEditTool::Add),
              TRedrawResult::NotDrawn);
}

TEST_F(PageAnalysisTest, FitAndFinishEditsAreUndoneAndRedoneOneAtATime)
{
    Analyse();
    const QPoint at = InsideACell();
    TCellEditHistory history(FAnalysis);
    // The frame's markers and the cell count of its figures.
    const auto state = [this] { return std::pair(Buffer().GetMatrix(0)->MarkerEntries(), Buffer().GetCellCount(0)); };
    const auto detected = state();
    const auto click = [&](TMouseButton button, TEditTool tool) {
        return history.Edit(0, [&] { return FAnalysis.EditClick(0, at.x(), at.y(), button, false, tool); });
    };

    ASSERT_NE(click(TMouseButton::Left, TEditTool::Add), TRedrawResult::NotDrawn);
    const auto added = state();
    ASSERT_NE(click(TMouseButton::Left, TEditTool::Delete), TRedrawResult::NotDrawn);
    ASSERT_NE(click(TMouseButton::Left, TEditTool::Delete), TRedrawResult::NotDrawn);
    const auto deleted = state();
    // The two deletions must change the count, or the undo checks below could not tell these
    // states apart.
    ASSERT_NE(added.second, deleted.second);
    ASSERT_NE(history.Edit(0, [&] { return FAnalysis.RestoreDetection(0); }), TRedrawResult::NotDrawn);
    EXPECT_EQ(state(), detected);
    EXPECT_EQ(click(TMouseButton::Right, TEditTool::Add), TRedrawResult::NotDrawn); // no edit, no step
    // Four steps: the addition, two deletions and the restore. The click that drew nothing added
    // no step.
    EXPECT_EQ(history.Stack().count(), 4);

    // Back through the restore, the deletions and the addition, and forward again; each step rebuilds the
    // frame and its figures.
    ASSERT_TRUE(history.Undo());
    // One undo reverses the restore alone.
    EXPECT_EQ(state(), deleted);
    ASSERT_TRUE(history.Undo());
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(state(), added);
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(state(), detected);
    // Past the first edit there is nothing to undo.
    EXPECT_FALSE(history.Undo());
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(state(), added);

    // A new edit after an undo drops the steps that were undone.
    ASSERT_NE(click(TMouseButton::Left, TEditTool::Delete), TRedrawResult::NotDrawn);
    // The redo steps were dropped by the new edit.
    EXPECT_FALSE(history.Redo());
}

TEST_F(PageAnalysisTest, NotUsedThenADisplayChangePutsTheFrameBackInUse)
{
    Analyse();
    Buffer().SetUseInReport(0, false);
    // The last field is the drawing's opacity in percent; the transparency test treats 100 as
    // fully opaque.
    FAnalysis.SetDisplay({true, TOutlineChoice::Both, 60});
    EXPECT_NE(FAnalysis.Redisplay(0), TRedrawResult::NotDrawn);
    // Redrawing a frame marked "Não usar" puts it back in the report.
    EXPECT_TRUE(Buffer().GetUseInReport(0));
}

TEST_F(PageAnalysisTest, FitAndFinishASelectionIsDrawnAtTheChosenTransparency)
{
    // Outlines are lime after a selection, like the region's border and the pachymetry lines; only a fully
    // opaque drawing makes the outlines pure lime as well.
    const auto limePixels = [this] {
        // Counts pixels exactly equal to pure lime.
        const QImage drawn = Buffer().Frame(0).ProcessedImage.convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                count += drawn.pixel(x, y) == qRgb(0, 255, 0);
        return count;
    };
    // At 30 the outlines are blended and stop being pure lime. Analyse runs again below with the
    // same region to redraw at 100.
    FAnalysis.SetDisplay({false, TOutlineChoice::Both, 30});
    Analyse();
    const int translucent = limePixels();
    FAnalysis.SetDisplay({false, TOutlineChoice::Both, 100});
    Analyse();
    // Opaque outlines add their pixels to the border's and the pachymetry's, more than doubling
    // the count.
    EXPECT_GT(limePixels(), 2 * translucent);
}

TEST_F(PageAnalysisTest, FitAndFinishTheSessionRemembersFramesSetAside)
{
    Analyse();
    // Choosing "Não usar" sets the frame aside. It is listed as back in use only after a redraw.
    FSession.ChooseUse(0, true);
    EXPECT_FALSE(Buffer().GetUseInReport(0));
    EXPECT_TRUE(FSession.FramesBackInUse().empty()) << "set aside and still out of use";
    ASSERT_NE(FAnalysis.Redisplay(0), TRedrawResult::NotDrawn);
    EXPECT_EQ(FSession.FramesBackInUse(), std::vector<int>{0});

    // Answering yes keeps the frame in use and clears the list.
    SettleFramesBackInUse(FSession, true); // "Sim": the operator keeps it
    EXPECT_TRUE(Buffer().GetUseInReport(0));
    EXPECT_TRUE(FSession.FramesBackInUse().empty());
    FSession.ChooseUse(0, true);
    ASSERT_NE(FAnalysis.Redisplay(0), TRedrawResult::NotDrawn);
    SettleFramesBackInUse(FSession, false); // "Não": set aside again
    EXPECT_FALSE(Buffer().GetUseInReport(0));

    // A new capture forgets which frames came back.
    FSession.ResetCapture();
    EXPECT_FALSE(FSession.BackInUse(0));
    // The question takes zero-based indices and names one-based images: 1, 2, 4 become 2, 3 and 5,
    // with "e" before the last.
    EXPECT_EQ(BackInUseQuestion({1, 2, 4}),
              QStringLiteral("As imagens 2, 3 e 5 foram marcadas com \"Não usar\" e voltaram a ser usadas quando "
                             "foram redesenhadas.\nUsá-las nos resultados?"));
}

TEST_F(PageAnalysisTest, APachymetryDragKeepsTheHandEditsOfTheFrame)
{
    Analyse();
    const QPoint at = InsideACell();
    ASSERT_NE(FAnalysis.EditClick(0, at.x(), at.y(), TMouseButton::Left, false, TEditTool::Add),
              TRedrawResult::NotDrawn);
    const int edited = Markers();
    // The third value stored is 200 − 150 = 50. The hand-added marker and the region survive the
    // measurement.
    const TSelectionOutcome outcome = FAnalysis.MeasurePachymetry(0, 200, 150);
    EXPECT_TRUE(outcome.Drawn);
    EXPECT_EQ(Markers(), edited);
    EXPECT_EQ(Buffer().GetPach(0), (TPachMarks{200, 150, 50, true}));
    EXPECT_EQ(Buffer().GetRegion(0), (TRegion{kCellsLeft, kCellsTop, kCellsRight, kCellsBottom}));
}

TEST_F(PageAnalysisTest, AReportFrameWhoseRegionWasClearedIsGivenUp)
{
    Analyse();
    FSession.SetReportFrame(0);
    // Once analysed and chosen for the report, frame 0 lets a report be generated.
    EXPECT_EQ(FAnalysis.AnalysedFrames(), std::vector<int>{0});
    EXPECT_TRUE(FAnalysis.CanGenerateReport());
    FSession.DropReportFrame(1); // "Não imprimir" on another frame changes nothing
    EXPECT_EQ(FSession.ReportFrame(), 0);

    // A plain click on the frame afterwards leaves it without a region (its old tessellation stays behind).
    FAnalysis.SelectRegion(0, {300, 300}, {300, 300});
    EXPECT_TRUE(FAnalysis.AnalysedFrames().empty());
    EXPECT_EQ(FSession.ReportFrame(), -1);
    EXPECT_FALSE(FAnalysis.CanGenerateReport());
}

TEST_F(PageAnalysisTest, ThePanelOfAFrameWithoutCountedCellsShowsNoHexagonalShare)
{
    // Frame 1 was never analysed, so the panel shows a count of "0" and a hexagonal share of "00".
    const TFramePanel panel = FramePanelTexts(Buffer(), 1);
    EXPECT_EQ(panel.CellCount, QStringLiteral("0"));
    EXPECT_EQ(panel.Hexagonal, QStringLiteral("00"));
    EXPECT_TRUE(panel.Pachymetry.isEmpty()); // no measurement, no thickness
    const TCameraSettings settings;         // the factory settings: 2.5 µm per pachymetry pixel
    // The third value, 200, is the distance; at 2.5 µm per pixel it gives 500.
    Buffer().SetPach(1, 100, 300, 200);     // dragged by the operator
    EXPECT_EQ(FramePanelTexts(Buffer(), 1).Pachymetry, QStringLiteral("500"));
    // An index past the two frames gives an empty panel.
    EXPECT_EQ(FramePanelTexts(Buffer(), 5), TFramePanel{});
}

} // namespace
