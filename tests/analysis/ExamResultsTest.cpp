// Frame figures kept in the buffer, the examination means, the stored count texts and the saved frame.
#include "CellFiguresPrinter.h"
#include "FactorySettings.h"
#include "PolycyteError.h"
#include "ProcessStateGuards.h"
#include "QtPrinters.h"
#include "Records.h"
#include "ScriptedDialogs.h"
#include "UBFrameBuffer.h"
#include "UBIniSettings.h"

#include <cmath>
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace {

QImage Black()
{
    QImage image(kFrameWidth, kFrameHeight, QImage::Format_RGB888);
    image.fill(Qt::black);
    return image;
}

std::unique_ptr<TBFrameBuffer> BufferOf(int frames)
{
    auto buffer = std::make_unique<TBFrameBuffer>();
    for (int i = 0; i < frames; ++i)
        EXPECT_TRUE(buffer->AddFrame(Black(), {}, -3.0, {}, {}, 100, 0));
    return buffer;
}

// One cell of 100 pixels inside the region and one outside.
std::unique_ptr<TCellTable> TwoCells()
{
    auto cells = std::make_unique<TCellTable>();
    (*cells)[0] = {2, 2, 2, 2, 0, 0};
    (*cells)[1] = {100, 6, 150, 150, 0, 0};
    (*cells)[2] = {100, 5, 10, 10, 0, 0};
    return cells;
}

const TRegion kRegion{100, 100, 300, 300};

} // namespace

// A zero calibration cannot give figures: the error is shown, the call fails, and the frame shows the figures
// of no counted cell instead of half-written ones.
TEST(FrameStatistics, ArithmeticErrorLeavesNoFiguresThatLookValid)
{
    TScriptedDialogsScope dialogs;
    auto buffer = BufferOf(1);
    const auto cells = TwoCells();
    ASSERT_TRUE(buffer->BCalculateStatistics(0, 2, 0.001, *cells, kRegion));
    EXPECT_EQ(buffer->GetCellCount(0), 1);
    EXPECT_EQ(buffer->GetDensity(0), 10000);

    EXPECT_FALSE(buffer->BCalculateStatistics(0, 2, 0.0, *cells, kRegion));
    ASSERT_EQ(dialogs->Shown().size(), 1);
    EXPECT_EQ(dialogs->Shown()[0].caption, "ERRO");
    EXPECT_EQ(dialogs->LastText(), "Erro irrecuperável em 'TBFrameBuffer.BCalculateStatistics'");
    // All 0 but MinArea 65000, SD and CV included.
    EXPECT_EQ(buffer->GetFigures(0), kNoCountedCell);
    EXPECT_EQ(kNoCountedCell.MinArea, 65000.0);
    EXPECT_EQ(kNoCountedCell.AreaSD, 0.0);
}

// With no counted cell the counts reset, MinArea is 65000, and SD and CV keep their earlier values.
TEST(FrameStatistics, NoCountedCellKeepsSdAndCv)
{
    auto buffer = BufferOf(1);
    TFrameRecord& f = buffer->Frame(0);
    f.Figures.AreaSD = 12.5;
    f.Figures.AreaCV = 0.25;
    f.Figures.Density = 2000;
    ASSERT_TRUE(buffer->BCalculateStatistics(0, 2, 0.0014, *TwoCells(), {400, 400, 500, 500}));
    TCellFigures expected = kNoCountedCell;
    expected.AreaSD = 12.5;
    expected.AreaCV = 0.25;
    EXPECT_EQ(f.Figures, expected);
}

TEST(ExamResults, MeasurementTrustTheCountedCellsAreTheSumOfTheFramesInUse)
{
    auto buffer = BufferOf(3);
    const struct {
        uint16_t cells;
        double cv;
        bool use;
    } frames[] = {{100, 0.30, true}, {80, 0.50, false}, {150, 0.20, true}};
    for (int i = 0; i < 3; ++i) {
        buffer->Frame(i).Figures.CellCount = frames[i].cells;
        buffer->Frame(i).Figures.AreaCV = frames[i].cv;
        buffer->SetUseInReport(i, frames[i].use);
    }
    const TExamResults r = buffer->ComputeExamResults(2.5);
    EXPECT_EQ(r.CountedCells, 250u);             // not the mean per frame (125), and not the frame out of use
    EXPECT_DOUBLE_EQ(r.Figures.AreaCV, 0.25);    // the examination's CV, the mean of the frames'
    ASSERT_TRUE(r.DensityPrecision.has_value()); // 1.96 x 0.25 / sqrt(250), in percent
    EXPECT_DOUBLE_EQ(*r.DensityPrecision, 100.0 * 1.96 * 0.25 / std::sqrt(250.0));
    for (int i = 0; i < 3; ++i)
        buffer->Frame(i).Figures.CellCount = 0;
    EXPECT_EQ(buffer->ComputeExamResults(2.5).DensityPrecision, std::nullopt) << "nothing counted";
}

TEST(ExamResults, MeansOverFramesInUseRoundHalfToEven)
{
    auto buffer = BufferOf(4);
    const struct {
        uint16_t cells, density, sides6, bin0;
        double meanArea;
        int pachPixels;
        bool use;
    } frames[] = {
        {3, 2500, 2, 1, 300.0, 200, true},
        {4, 2501, 3, 0, 350.0, 201, true},
        {9, 9999, 9, 9, 999.0, 999, false}, // not in use
        {2, 2502, 2, 0, 400.0, 199, true},
    };
    for (int i = 0; i < 4; ++i) {
        TFrameRecord& f = buffer->Frame(i);
        f.Figures.CellCount = frames[i].cells;
        f.Figures.Density = frames[i].density;
        f.Figures.Sides6 = frames[i].sides6;
        f.Figures.AreaBins[0] = frames[i].bin0;
        f.Figures.MeanArea = frames[i].meanArea;
        f.PachPixels = frames[i].pachPixels;
        f.PachMeasured = true;
        buffer->SetUseInReport(i, frames[i].use);
    }
    const TExamResults r = buffer->ComputeExamResults(2.5);
    EXPECT_EQ(r.FrameCount, 3);
    EXPECT_EQ(r.Figures.CellCount, 3); // 9 / 3
    EXPECT_EQ(r.Figures.Density, 2501);
    EXPECT_EQ(r.Figures.Sides6, 2);      // 7 / 3 = 2.33
    EXPECT_EQ(r.Figures.AreaBins[0], 0); // 1 / 3
    EXPECT_DOUBLE_EQ(r.Figures.MeanArea, 350.0);
    EXPECT_EQ(r.Thickness, 500); // (500 + 502 + 498) / 3; 201 x 2.5 = 502.5 rounds to 502
    EXPECT_EQ(buffer->Results(), r);

    // A frame in use without a measurement (no edge found) leaves the thickness to the others instead of
    // counting as 0; with none measured there is no thickness.
    buffer->Frame(1).PachMeasured = false;
    EXPECT_EQ(buffer->ComputeExamResults(2.5).Thickness, 499); // (500 + 498) / 2
    EXPECT_EQ(buffer->ComputeExamResults(2.5).FrameCount, 3);
    buffer->Frame(0).PachMeasured = false;
    buffer->Frame(3).PachMeasured = false;
    EXPECT_EQ(buffer->ComputeExamResults(2.5).Thickness, std::nullopt);
    buffer->Frame(0).PachMeasured = buffer->Frame(1).PachMeasured = buffer->Frame(3).PachMeasured = true;

    // Two frames: 3 and 4 cells average 3.5 -> 4; 2 and 3 average 2.5 -> 2.
    buffer->SetUseInReport(3, false);
    EXPECT_EQ(buffer->ComputeExamResults(2.5).Figures.CellCount, 4);
    buffer->Frame(0).Figures.CellCount = 2;
    buffer->Frame(1).Figures.CellCount = 3;
    EXPECT_EQ(buffer->ComputeExamResults(2.5).Figures.CellCount, 2);

    for (int i = 0; i < 4; ++i)
        buffer->SetUseInReport(i, false);
    EXPECT_EQ(buffer->ComputeExamResults(2.5), TExamResults{});
}

// Thirty frames of density 2500 sum to 75000, beyond 16 bits, and still average 2500.
TEST(ExamResults, ThirtyFramesOfDensity2500Average2500)
{
    auto buffer = BufferOf(30);
    for (int i = 0; i < 30; ++i) {
        buffer->Frame(i).Figures.Density = 2500;
        buffer->Frame(i).Figures.CellCount = 60000;
        buffer->SetUseInReport(i, true);
    }
    const TExamResults r = buffer->ComputeExamResults(2.5);
    EXPECT_EQ(r.FrameCount, 30);
    EXPECT_EQ(r.Figures.Density, 2500);
    EXPECT_EQ(r.Figures.CellCount, 60000);
}

// The thickness and the means without an argument read pixelToPaq from the settings file.
TEST(ExamResults, ThicknessReadsPixelToPaqFromTheSettings)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("polycyte.ini");
    ASSERT_TRUE(WriteFactorySettings(path, u'.'));
    TIniSettingsScope settings;
    settings.Load(path);
    auto buffer = BufferOf(1);
    buffer->SetPach(0, 100, 300, 200);
    buffer->SetUseInReport(0, true);
    EXPECT_EQ(buffer->Thickness(0), 500); // factory pixelToPaq 2.5
    EXPECT_EQ(buffer->ComputeExamResults().Thickness, 500);
    IniSettings.reset();
    EXPECT_THROW(buffer->Thickness(0), EPolycyteError);
}

TEST(ExamResults, CountTextsJoinTheCountsWithSemicolons)
{
    TCellFigures f;
    EXPECT_EQ(BuildMorphoInfo(f), "0;0;0;0;0");
    EXPECT_EQ(BuildMegatInfo(f), "0;0;0;0;0;0;0");
    f.Sides4 = 12;
    f.Sides5 = 40;
    f.Sides6 = 95;
    f.Sides7 = 30;
    f.SidesOther = 3;
    f.AreaBins = {1, 2, 3, 40, 500, 60, 7};
    EXPECT_EQ(BuildMorphoInfo(f), "12;40;95;30;3");
    EXPECT_EQ(BuildMegatInfo(f), "1;2;3;40;500;60;7");
}

// A stored examination fills the results and its texts read back; the frame count stays the frames held.
TEST(ExamResults, LoadReadsTheStoredExaminationWithoutAddingAFrame)
{
    TExame e;
    e.TotalIMG = 3;
    e.Figures.CellCount = 180;
    e.Figures.Density = 2450;
    e.Figures.MaxArea = 700.5;
    e.Figures.MinArea = 150.25;
    e.Figures.MeanArea = 408.0;
    e.Figures.AnalysedArea = 0.0735;
    e.Figures.AreaSD = 120.5;
    e.Figures.AreaCV = 0.295;
    ASSERT_TRUE(ParseCountTexts("12;40;95;30;3", "1;2;3;40;500;60;7", e.Figures));
    for (int frames : {0, 2}) {
        auto buffer = BufferOf(frames);
        buffer->LoadExamResults(e.TotalIMG, e.Figures);
        EXPECT_EQ(buffer->FrameCount(), frames);
        const TExamResults& r = buffer->Results();
        EXPECT_EQ(r.FrameCount, 3);
        EXPECT_EQ(r.Figures.CellCount, 180);
        EXPECT_EQ(r.Figures.Density, 2450);
        EXPECT_EQ(r.Figures.MaxArea, 700.5);
        EXPECT_EQ(r.Figures.MinArea, 150.25);
        EXPECT_EQ(r.Figures.MeanArea, 408.0);
        EXPECT_EQ(r.Figures.AnalysedArea, 0.0735);
        EXPECT_EQ(r.Figures.AreaSD, 120.5);
        EXPECT_EQ(r.Figures.AreaCV, 0.295);
        EXPECT_EQ(BuildMorphoInfo(r.Figures), "12;40;95;30;3");
        EXPECT_EQ(BuildMegatInfo(r.Figures), "1;2;3;40;500;60;7");
        EXPECT_EQ(r.Thickness, std::nullopt); // not among the stored figures
    }
}

TEST(ExamResults, MalformedCountTextsFailToParse)
{
    struct Case {
        const char* morpho;
        const char* megat;
        uint16_t sides4; // what the first field holds afterwards
    };
    const Case cases[] = {
        {"", "0;0;0;0;0;0;0", 0},
        {"1;2;3;4", "0;0;0;0;0;0;0", 1},     // a field missing
        {"1;2;3;4;5;6", "0;0;0;0;0;0;0", 1}, // a field too many
        {"1;2;x;4;5", "0;0;0;0;0;0;0", 1},
        {"1;2;3;4;5;", "0;0;0;0;0;0;0", 1},    // a trailing separator
        {"1;2;3;4;70000", "0;0;0;0;0;0;0", 1}, // beyond 16 bits
        {"1;-2;3;4;5", "0;0;0;0;0;0;0", 1},
        {"1,5;2;3;4;5", "0;0;0;0;0;0;0", 0},
        {"1;2;3;4;5", "0;0;0;0;0;0", 1}, // the area text is short
        {"1;2;3;4;5", "0;0;0;0;0;0;0.5", 1},
    };
    for (const Case& c : cases) {
        TCellFigures f;
        f.CellCount = 77;
        EXPECT_FALSE(ParseCountTexts(c.morpho, c.megat, f)) << c.morpho << " | " << c.megat;
        // Fields read before the failure keep their new values.
        EXPECT_EQ(f.CellCount, 77);
        EXPECT_EQ(f.Sides4, c.sides4) << c.morpho;
    }
    // Blanks around a number are allowed.
    TCellFigures f;
    EXPECT_TRUE(ParseCountTexts(" 1; 2;3 ;4;5", "0;0;0;0;0;0;0", f));
}

// The pictures an examination saves come from the last frame in use, frame 0 when none is in use.
TEST(ExamResults, SavedFrameIsTheLastFrameInUse)
{
    struct Case {
        std::vector<bool> use;
        int saved;
    };
    const Case cases[] = {
        {{}, -1},
        {{false}, 0},
        {{false, false, false}, 0},
        {{true, false, true, false}, 2},
        {{false, true}, 1},
        {{true, false, false}, 0},
    };
    for (const Case& c : cases) {
        auto buffer = BufferOf(static_cast<int>(c.use.size()));
        for (std::size_t i = 0; i < c.use.size(); ++i)
            buffer->SetUseInReport(static_cast<int>(i), c.use[i]);
        EXPECT_EQ(buffer->SavedFrameIndex(), c.saved) << c.use.size();
    }
}
