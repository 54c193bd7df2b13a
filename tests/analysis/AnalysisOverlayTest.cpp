// The analysis drawn over analysed synthetic frames in both modes, its cut-outs and figures, and the cell edits
// that redraw it.
#include "AnalysisOverlay.h"
#include "AnalysisDriver.h"
#include "CellEditor.h"
#include "QtPrinters.h"
#include "TestFrames.h"
#include "UBFrameBuffer.h"

#include <gtest/gtest.h>

namespace {

constexpr double kScale = 0.0017;

QImage GreyPicture(const std::vector<uint8_t>& grey)
{
    QImage image(kFrameWidth, kFrameHeight, QImage::Format_Grayscale8);
    for (int y = 0; y < kFrameHeight; ++y)
        std::copy_n(grey.data() + y * kFrameWidth, kFrameWidth, image.scanLine(y));
    return image;
}

TRgbColour Pixel(const QImage& image, int x, int y)
{
    const QRgb v = image.pixel(x, y);
    return {static_cast<uint8_t>(qRed(v)), static_cast<uint8_t>(qGreen(v)), static_cast<uint8_t>(qBlue(v))};
}

bool IsMarker(const TMarkerTable& markers, int row, int col)
{
    for (int k = 1; k <= MarkerCountOf(markers); ++k)
        if (markers[k].Row == row && markers[k].Col == col)
            return true;
    return false;
}

// One synthetic frame analysed over the selection `region`.
struct TAnalysedFrame : ::testing::Test {
    TBFrameBuffer buffer;
    TAnalysisOverlay overlay;
    TRegion region;

    void Analyse(const TSynthParams& params, const TRegion& selection)
    {
        ASSERT_TRUE(buffer.AddFrame(GreyPicture(SynthFrame(2500, 7, params).Grey), {}, -3.0, {}, {}, 100, 0));
        const TAnalysisRun run =
            SelectRegionAndAnalyse(buffer, 0, selection.Left, selection.Top, selection.Right, selection.Bottom, kScale);
        ASSERT_EQ(run.Result, TAnalysisResult::Analysed);
        region = buffer.GetRegion(0);
    }
    void SetUp() override
    {
        const TRect field = FieldRect(TSynthParams{});
        Analyse(TSynthParams{}, {field.Left, field.Top, field.Right, field.Bottom});
    }
    const TDistMatrix& Matrix() const { return *buffer.GetMatrix(0); }
    // A pixel of a counted cell, two rows below its marker and not a marker itself.
    TImagePoint InsideACountedCell() const
    {
        const TDistMatrix& m = Matrix();
        for (int k = 1; k <= m.MarkerCount(); ++k) {
            const TCellEntry& c = m.Cells()[k];
            if (c.Area > 0 && c.Row > region.Top + 20 && c.Row < region.Bottom - 20 && c.Col > region.Left + 20 &&
                c.Col < region.Right - 20 && m.LabelAt(c.Row + 2, c.Col) == k &&
                !IsMarker(m.Markers(), c.Row + 2, c.Col))
                return {c.Row + 2, c.Col};
        }
        ADD_FAILURE() << "no counted cell";
        return {};
    }
};

} // namespace

// Every outline and vertex pixel strictly inside the region takes the mode's colours at full opacity; the region
// outline is lime; the pachymetry lines sit at the frame's marks after a selection and at column 0 in review.
TEST_F(TAnalysedFrame, ModesDrawTheirColours)
{
    const TPachMarks pach = buffer.GetPach(0);
    ASSERT_NE(pach.X1, pach.X2);
    struct Case {
        TOverlayMode mode;
        TOutlineStyle style; // the settings' outline look
        TRgbColour outline;
    };
    const TOutlineStyle orange{{255, 128, 0}, 1};
    for (const Case c :
         {Case{TOverlayMode::AfterSelection, {}, kLime}, Case{TOverlayMode::Review, {}, kDarkGrey},
          Case{TOverlayMode::Review, orange, orange.Colour}, Case{TOverlayMode::AfterSelection, orange, kLime}}) {
        overlay.SetOutlineStyle(c.style);
        ASSERT_EQ(overlay.Redraw(buffer, 0, c.mode, {false, true, true, 100}, kScale), TRedrawResult::Drawn);
        const QImage& view = overlay.View();
        int checked = 0;
        for (int y = region.Top + 1; y < region.Bottom; ++y)
            for (int x = region.Left + 1; x < region.Right; ++x) {
                const int32_t e = Matrix().EdgeMap()[y * kFrameWidth + x];
                if ((e == kEdgeOutline || e == kEdgeVertex) && !IsMarker(Matrix().Markers(), y, x)) {
                    ASSERT_EQ(Pixel(view, x, y), e == kEdgeOutline ? c.outline : kRed) << x << "," << y;
                    ++checked;
                }
            }
        EXPECT_GT(checked, 1000);
        EXPECT_EQ(Pixel(view, region.Left, region.Top + 5), kLime);
        EXPECT_EQ(Pixel(view, region.Right, region.Bottom - 5), kLime);
        if (c.mode == TOverlayMode::AfterSelection) {
            EXPECT_EQ(Pixel(view, pach.X1, 0), kRed);
            EXPECT_EQ(Pixel(view, pach.X2, 0), kYellow);
        } else {
            EXPECT_EQ(Pixel(view, 0, 0), kYellow);
        }
    }
}

// The cut-outs are the region of the enhanced frame and of the drawn view; the figures are those of the
// tessellation inside the region; "Não usar" followed by a redraw puts the frame back in use.
TEST_F(TAnalysedFrame, RedrawMakesCutOutsFiguresAndUse)
{
    buffer.SetUseInReport(0, false);
    ASSERT_EQ(overlay.Redraw(buffer, 0, TOverlayMode::Review, {true, true, true, 60}, kScale), TRedrawResult::Drawn);
    const TFrameRecord& f = buffer.Frame(0);
    const QRect rect(region.Left, region.Top, region.Right - region.Left, region.Bottom - region.Top);
    EXPECT_EQ(f.CropImage, overlay.EnhancedSnapshot().copy(rect));
    EXPECT_EQ(f.ProcessedImage, overlay.View().copy(rect));
    EXPECT_EQ(f.CropImage.format(), QImage::Format_RGB888);
    EXPECT_TRUE(buffer.GetUseInReport(0));

    TCellFigures expected;
    ASSERT_EQ(CalculateCellStatistics(Matrix().Cells(), Matrix().MarkerCount(), kScale, region, expected),
              TStatisticsStatus::Computed);
    EXPECT_EQ(f.Figures, expected);
}

// Each redraw starts from the frame's image: a display change never keeps anything of the one before. With the
// transparency at 0 and outlines only, the inside of the region is the enhanced frame untouched.
TEST_F(TAnalysedFrame, DisplayChangesDoNotAccumulateAndZeroHidesOutlines)
{
    ASSERT_EQ(overlay.Redraw(buffer, 0, TOverlayMode::Review, {true, true, true, 100}, kScale), TRedrawResult::Drawn);
    ASSERT_EQ(overlay.Redraw(buffer, 0, TOverlayMode::Review, {false, false, true, 0}, kScale), TRedrawResult::Drawn);
    TAnalysisOverlay fresh;
    ASSERT_TRUE(fresh.DrawAnalysis(buffer.Frame(0), {}, false, false, true, OverlayColoursOf(TOverlayMode::Review), 0));
    EXPECT_EQ(overlay.View(), fresh.View());
    const QRect inside(region.Left + 1, region.Top + 1, region.Right - region.Left - 1, region.Bottom - region.Top - 1);
    EXPECT_EQ(overlay.View().copy(inside), overlay.EnhancedSnapshot().copy(inside));
    EXPECT_NE(overlay.EnhancedSnapshot().copy(inside), buffer.Frame(0).Image.copy(inside));
}

// A frame without a valid region is never drawn, even when it still holds the tessellation of an earlier
// selection: nothing is drawn, cut or put back in use.
TEST_F(TAnalysedFrame, FrameWithoutRegionIsNotDrawn)
{
    ASSERT_EQ(overlay.Redraw(buffer, 0, TOverlayMode::Review, {}, kScale), TRedrawResult::Drawn);
    const QImage view = overlay.View();
    const QImage crop = buffer.Frame(0).CropImage;
    const uint16_t cells = buffer.GetCellCount(0);
    buffer.ClearRegion(0);
    buffer.SetUseInReport(0, false);
    ASSERT_NE(buffer.GetMatrix(0), nullptr);

    EXPECT_EQ(overlay.Redraw(buffer, 0, TOverlayMode::AfterSelection, {}, kScale), TRedrawResult::NotDrawn);
    TCellEditor editor(buffer, overlay, kScale);
    const TMarkerTable markers = Matrix().Markers();
    EXPECT_EQ(editor.AddCell(0, {200, 300}, {}), TRedrawResult::NotDrawn);
    EXPECT_EQ(editor.Click(0, 10, 10, TMouseButton::Left, false, TEditTool::Add, {}), TRedrawResult::NotDrawn);
    EXPECT_EQ(editor.RestoreDetection(0, {}), TRedrawResult::NotDrawn);
    EXPECT_EQ(Matrix().Markers(), markers);
    EXPECT_FALSE(buffer.GetUseInReport(0));
    EXPECT_EQ(overlay.View(), view);
    EXPECT_EQ(buffer.Frame(0).CropImage, crop);
    EXPECT_EQ(buffer.GetCellCount(0), cells);

    TBFrameBuffer empty;
    ASSERT_TRUE(empty.AddFrame(QImage(), {}, -3.0, {}, {100, 100, 300, 300}, 100, 0));
    EXPECT_EQ(overlay.Redraw(empty, 0, TOverlayMode::Review, {}, kScale), TRedrawResult::NotDrawn);
}

// Adding a cell in a counted cell splits it (one more marker, drawn lime as placed by hand); deleting at the
// same pixel removes it again and the figures come back.
TEST_F(TAnalysedFrame, AddThenDeleteRestoresTheCount)
{
    TCellEditor editor(buffer, overlay, kScale);
    const TOverlayDisplay display{false, true, true, 30};
    ASSERT_EQ(overlay.Redraw(buffer, 0, TOverlayMode::Review, display, kScale), TRedrawResult::Drawn);
    const int markers = Matrix().MarkerCount();
    const uint16_t cells = buffer.GetCellCount(0);
    const double meanArea = buffer.GetMeanArea(0);
    const TImagePoint at = InsideACountedCell();

    ASSERT_EQ(editor.AddCell(0, at, display), TRedrawResult::Drawn);
    EXPECT_EQ(Matrix().MarkerCount(), markers + 1);
    EXPECT_EQ(buffer.GetCellCount(0), cells + 1);
    EXPECT_EQ(Pixel(overlay.View(), at.Col, at.Row), kLime);
    EXPECT_EQ(Pixel(buffer.Frame(0).ProcessedImage, at.Col - region.Left, at.Row - region.Top), kLime);

    ASSERT_EQ(editor.DeleteCell(0, at, display), TRedrawResult::Drawn);
    EXPECT_EQ(Matrix().MarkerCount(), markers);
    EXPECT_EQ(buffer.GetCellCount(0), cells);
    EXPECT_EQ(buffer.GetMeanArea(0), meanArea);

    // On the background (the cleared frame border) a delete changes nothing but still redraws.
    EXPECT_EQ(editor.DeleteCell(0, {0, 0}, display), TRedrawResult::Drawn);
    EXPECT_EQ(Matrix().MarkerCount(), markers);
}

// After adds and deletes, restoring gives back the first detection's markers, tessellation and figures, drawn
// with outlines and centres and without side colours.
TEST_F(TAnalysedFrame, RestoreBringsBackTheDetection)
{
    TCellEditor editor(buffer, overlay, kScale);
    ASSERT_EQ(overlay.Redraw(buffer, 0, TOverlayMode::Review, {}, kScale), TRedrawResult::Drawn);
    const uint16_t cells = buffer.GetCellCount(0), density = buffer.GetDensity(0);
    const double meanArea = buffer.GetMeanArea(0);
    const std::vector<int32_t> labels(Matrix().CellLabels().begin(), Matrix().CellLabels().end());
    const TImagePoint at = InsideACountedCell();
    ASSERT_EQ(editor.DeleteCell(0, at, {}), TRedrawResult::Drawn);
    ASSERT_EQ(editor.AddCell(0, {at.Row + 1, at.Col + 1}, {}), TRedrawResult::Drawn);
    ASSERT_EQ(editor.AddCell(0, {240, 320}, {}), TRedrawResult::Drawn);
    ASSERT_NE(Matrix().Markers(), Matrix().OriginalMarkers());

    const TOverlayDisplay coloured{true, false, true, 70};
    ASSERT_EQ(editor.RestoreDetection(0, coloured), TRedrawResult::Drawn);
    EXPECT_EQ(Matrix().Markers(), Matrix().OriginalMarkers());
    EXPECT_TRUE(std::equal(labels.begin(), labels.end(), Matrix().CellLabels().begin()));
    EXPECT_EQ(buffer.GetCellCount(0), cells);
    EXPECT_EQ(buffer.GetDensity(0), density);
    EXPECT_EQ(buffer.GetMeanArea(0), meanArea);
    TAnalysisOverlay expected;
    ASSERT_TRUE(
        expected.DrawAnalysis(buffer.Frame(0), {}, false, true, true, OverlayColoursOf(TOverlayMode::Review), 70));
    EXPECT_EQ(overlay.View(), expected.View());
}

// A click on the enlarged view edits the pixel under it; one that maps off the picture (the last view column of a
// selection reaching x = 640, or below the picture) edits nothing and does not throw.
TEST_F(TAnalysedFrame, ClickMappedOffThePictureEditsNothing)
{
    // A second frame whose selection reaches the far edge, with a tessellation of a marker lattice.
    TBFrameBuffer& b = buffer;
    ASSERT_TRUE(b.AddFrame(buffer.Frame(0).Image, {}, -3.0, {}, {}, 100, 0));
    b.SetRegion(1, 400, 100, 640, 453);
    std::vector<std::pair<int, int>> lattice;
    for (int r = 10; r < 470; r += 12)
        for (int c = 10 + (r / 12 % 2) * 7; c < 630; c += 14)
            lattice.push_back({r, c});
    b.SetMatrix(1, std::make_unique<TDistMatrix>(TableOf(lattice)));
    b.GetMatrix(1)->Build();
    TCellEditor editor(b, overlay, kScale);
    const TMarkerTable markers = b.GetMatrix(1)->Markers();
    // The view is 576 x 424 pixels; its last column maps to column 640.
    ASSERT_EQ(ZoomViewToImage(575, 10, b.GetRegion(1)), std::nullopt);
    for (auto [x, y] : {std::pair{575, 10}, std::pair{100, 1000}, std::pair{-2000, 10}}) {
        EXPECT_EQ(editor.Click(1, x, y, TMouseButton::Left, false, TEditTool::Add, {}), TRedrawResult::NotDrawn);
        EXPECT_EQ(editor.Click(1, x, y, TMouseButton::Left, false, TEditTool::Delete, {}), TRedrawResult::NotDrawn);
    }
    EXPECT_EQ(editor.AddCell(1, {480, 5}, {}), TRedrawResult::NotDrawn);
    EXPECT_EQ(editor.DeleteCell(1, {5, -1}, {}), TRedrawResult::NotDrawn);
    EXPECT_EQ(b.GetMatrix(1)->Markers(), markers);

    // A click in the view's middle adds at the pixel it maps to.
    const std::optional<TImagePoint> at = ZoomViewToImage(300, 200, b.GetRegion(1));
    ASSERT_TRUE(at);
    ASSERT_EQ(editor.Click(1, 300, 200, TMouseButton::Right, true, TEditTool::Add, {}), TRedrawResult::Drawn);
    EXPECT_EQ(b.GetMatrix(1)->MarkerCount(), MarkerCountOf(markers) - 1); // Ctrl + right deletes
    ASSERT_EQ(editor.Click(1, 300, 200, TMouseButton::Left, true, TEditTool::Delete, {}), TRedrawResult::Drawn);
    EXPECT_TRUE(IsMarker(b.GetMatrix(1)->Markers(), at->Row, at->Col)); // Ctrl + left adds under "Remover"
}

TEST(CellEditing, ZoomViewToImage)
{
    struct Case {
        int x, y;
        TRegion region;
        std::optional<TImagePoint> expected;
    };
    const Case cases[] = {
        {0, 0, {100, 50, 300, 400}, TImagePoint{50, 100}},
        {5, 3, {100, 50, 300, 400}, TImagePoint{52, 102}},   // R(2.5) = 2, 2 / 1.2 = 1.67; R(1.5) = 2
        {7, 1, {100, 50, 300, 400}, TImagePoint{50, 103}},   // R(3.5) = 4, 3.33; R(0.5) = 0
        {239, 0, {100, 50, 300, 400}, TImagePoint{50, 200}}, // R(119.5) = 120, 100
        {-3, 0, {0, 0, 200, 200}, std::nullopt},             // R(-1.5) = -2, -1.67 rounds to column -2
        {-1, 0, {0, 0, 200, 200}, TImagePoint{0, 0}},        // R(-0.5) = 0
        {575, 0, {400, 100, 640, 453}, std::nullopt},        // column 640
        {0, 1000, {0, 100, 200, 453}, std::nullopt},         // row 517
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZoomViewToImage(c.x, c.y, c.region), c.expected) << c.x << "," << c.y;
}

TEST(CellEditing, EditForClick)
{
    struct Case {
        TMouseButton button;
        bool ctrl;
        TEditTool tool;
        TCellEdit expected;
    };
    const Case cases[] = {
        {TMouseButton::Left, false, TEditTool::Add, TCellEdit::Add},
        {TMouseButton::Left, true, TEditTool::Delete, TCellEdit::Add}, // Ctrl + left adds under "Remover células"
        {TMouseButton::Left, false, TEditTool::Delete, TCellEdit::Delete},
        {TMouseButton::Right, true, TEditTool::Add, TCellEdit::Delete},
        {TMouseButton::Right, false, TEditTool::Delete, TCellEdit::None},
        {TMouseButton::Other, true, TEditTool::Add, TCellEdit::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditForClick(c.button, c.ctrl, c.tool), c.expected)
            << static_cast<int>(c.button) << c.ctrl << static_cast<int>(c.tool);
}
