// The analysis driver on synthetic frames: a selection analysed end to end, too few cells, no region.
#include "AnalysisDriver.h"
#include "QtPrinters.h"
#include "ScriptedDialogs.h"
#include "TestFrames.h"
#include "UBCellFinder.h"
#include "UBFrameBuffer.h"

#include <gtest/gtest.h>

namespace {

QImage GreyPicture(const std::vector<uint8_t>& grey)
{
    QImage image(kFrameWidth, kFrameHeight, QImage::Format_Grayscale8);
    for (int y = 0; y < kFrameHeight; ++y)
        std::copy_n(grey.data() + y * kFrameWidth, kFrameWidth, image.scanLine(y));
    return image;
}

struct TSynthBuffer : ::testing::Test {
    TSynthParams params;
    TBFrameBuffer buffer;
    TRect field{};
    void SetUp() override
    {
        ASSERT_TRUE(
            buffer.AddFrame(GreyPicture(SynthFrame(2500, 7, params).Grey), {}, kSensitivityNormal, {}, {}, 100, 0));
        field = FieldRect(params);
    }
};

} // namespace

// A selection over the lit band: region, pachymetry, detection, tessellation and figures, frame in use. The
// figures are those of the frame's own tessellation.
TEST_F(TSynthBuffer, SelectionAnalysesTheFrame)
{
    const TAnalysisRun run =
        SelectRegionAndAnalyse(buffer, 0, field.Right, field.Bottom, field.Left, field.Top, 0.0017);
    ASSERT_EQ(run.Result, TAnalysisResult::Analysed);
    EXPECT_TRUE(run.StatisticsOk);
    EXPECT_GT(run.MarkerCount, 30);
    EXPECT_EQ(buffer.GetRegion(0), (TRegion{field.Left, field.Top, field.Right, field.Bottom}));
    EXPECT_TRUE(buffer.GetUseInReport(0));
    EXPECT_EQ(buffer.GetPach(0), AutoPachymetry(buffer.GreyImageTransposed(0)));

    const TDistMatrix* matrix = buffer.GetMatrix(0);
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(matrix->Markers(), *run.Markers);
    TCellFigures expected;
    ASSERT_EQ(CalculateCellStatistics(matrix->Cells(), matrix->MarkerCount(), 0.0017, buffer.GetRegion(0), expected),
              TStatisticsStatus::Computed);
    EXPECT_EQ(buffer.GetCellCount(0), expected.CellCount);
    EXPECT_EQ(buffer.GetDensity(0), expected.Density);
    EXPECT_EQ(buffer.GetAreaSD(0), expected.AreaSD);
    // A generated frame of 2500 cells/mm² measured at its own scale.
    EXPECT_NEAR(buffer.GetDensity(0), 2500, 150);

    // The same detection as the finder run by hand.
    TCMFinder finder(buffer.GreyImage(0));
    finder.FindMarkers(kDefaultSmoothPasses, kSensitivityNormal, field.Left, field.Top, field.Right, field.Bottom);
    EXPECT_EQ(finder.Markers(), *run.Markers);

    // Analysing again replaces the tessellation; restoring after an edit gives back the first build.
    const auto labels = std::vector<int32_t>(matrix->CellLabels().begin(), matrix->CellLabels().end());
    AnalyseFrame(buffer, 0, kSensitivityHigh, 0.0017);
    ASSERT_NE(buffer.GetMatrix(0), nullptr);
    AnalyseFrame(buffer, 0, kSensitivityNormal, 0.0017);
    TDistMatrix* again = buffer.GetMatrix(0);
    again->AddMarker(240, 320);
    again->Build();
    buffer.RestoreDetection(0);
    EXPECT_TRUE(std::equal(labels.begin(), labels.end(), again->CellLabels().begin()));
}

// A selection reaching the far edges of the view (x = 640) is analysed over the part on the image.
TEST_F(TSynthBuffer, SelectionToTheEdgeOfTheViewIsAnalysed)
{
    const TAnalysisRun run = SelectRegionAndAnalyse(buffer, 0, field.Left, 0, 640, 453, 0.0017);
    EXPECT_EQ(run.Result, TAnalysisResult::Analysed);
    EXPECT_EQ(buffer.GetRegion(0), (TRegion{field.Left, 0, 640, 453}));
}

TEST_F(TSynthBuffer, SmallSelectionRunsNothingAndLeavesTheFrameUnused)
{
    buffer.SetUseInReport(0, true);
    const TAnalysisRun run = SelectRegionAndAnalyse(buffer, 0, 300, 200, 305, 210, 0.0017);
    EXPECT_EQ(run.Result, TAnalysisResult::NoRegion);
    EXPECT_EQ(run.Markers, nullptr);
    EXPECT_EQ(buffer.GetMatrix(0), nullptr);
    EXPECT_FALSE(buffer.GetUseInReport(0));
}

// A dark frame yields 30 markers or fewer: the region is cleared, no tessellation is made, the frame is not
// used, and the warning has its text and caption.
TEST(AnalysisDriver, TooFewCellsClearsTheRegion)
{
    TBFrameBuffer buffer;
    QImage dark(kFrameWidth, kFrameHeight, QImage::Format_RGB888);
    dark.fill(qRgb(12, 12, 12));
    ASSERT_TRUE(buffer.AddFrame(dark, {}, kSensitivityNormal, {}, {}, 100, 0));
    const TAnalysisRun run = SelectRegionAndAnalyse(buffer, 0, 100, 60, 540, 420, 0.0014);
    EXPECT_EQ(run.Result, TAnalysisResult::TooFewCells);
    EXPECT_LE(run.MarkerCount, 30);
    EXPECT_EQ(buffer.GetRegion(0), TRegion{});
    EXPECT_EQ(buffer.GetMatrix(0), nullptr);
    EXPECT_FALSE(buffer.GetUseInReport(0));

    TScriptedDialogsScope dialogs;
    ShowTooFewCellsWarning();
    ASSERT_EQ(dialogs->Shown().size(), 1);
    EXPECT_EQ(dialogs->Shown()[0].kind, TScriptedDialogs::TKind::Warning);
    EXPECT_EQ(dialogs->Shown()[0].caption, "AVISO");
    EXPECT_EQ(dialogs->LastText(), "Número de células identificadas insuficiente para continuidade do exame.\n"
                                   "Aumente a sensibilidade e/ou selecione outra região/imagem.");
}

// One marker for each spot of a grid: 30 markers make no analysis, 31 are analysed.
TEST(AnalysisDriver, ThirtyOneMarkersAreTheFewestAnalysed)
{
    struct TCase {
        int spots;
        TAnalysisResult result;
    };
    const TCase cases[] = {{30, TAnalysisResult::TooFewCells}, {31, TAnalysisResult::Analysed}};
    for (const TCase& c : cases) {
        std::vector<TSpot> spots;
        for (int k = 0; k < c.spots; ++k)
            spots.push_back({100.0 + 50.0 * (k / 8), 130.0 + 50.0 * (k % 8)});
        TBFrameBuffer buffer;
        ASSERT_TRUE(buffer.AddFrame(GreyPicture(SpotFrame(spots)), {}, kSensitivityNormal, {}, {}, 100, 0));
        buffer.SetRegion(0, 100, 60, 540, 420);
        const TAnalysisRun run = AnalyseFrame(buffer, 0, kSensitivityNormal, 0.0014);
        ASSERT_EQ(run.MarkerCount, c.spots);
        EXPECT_EQ(run.Result, c.result) << c.spots;
        EXPECT_EQ(buffer.GetMatrix(0) != nullptr, c.result == TAnalysisResult::Analysed) << c.spots;
        EXPECT_EQ(buffer.HasValidRegion(0), c.result == TAnalysisResult::Analysed) << c.spots;
    }
}
