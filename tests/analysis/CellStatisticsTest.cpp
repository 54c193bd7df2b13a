// Per-frame cell figures: which cells count, side and area classes, the spread and the arithmetic failures.
#include "CellStatistics.h"
#include "CellFiguresPrinter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>

namespace {

struct TCellSpec {
    int Area, Sides, Row, Col;
};

// A cell table whose cells 1..n are the given ones, in order.
std::unique_ptr<TCellTable> TableOf(std::initializer_list<TCellSpec> specs)
{
    auto table = std::make_unique<TCellTable>();
    int k = 0;
    for (const TCellSpec& s : specs) {
        ++k;
        (*table)[k] = {s.Area, s.Sides, s.Row, s.Col, 0, 0};
    }
    (*table)[0] = {k, k, k, k, 0, 0};
    return table;
}

const TRegion kRegion{100, 100, 300, 300};

} // namespace

// Areas at the bin boundaries round half to even before they are classed.
TEST(CellStatistics, AreaIsRoundedHalfToEvenThenBinned)
{
    struct Case {
        int pixels;
        double pixelToMM;
        double area;
        int bin;
    };
    const Case cases[] = {
        {69940, 0.0001, 699, 1}, // 699.4 µm² -> 699: bin 600-699
        {69960, 0.0001, 700, 0}, // 699.6 -> 700: bin above 699
        {798, 0.0005, 200, 5},   // 199.5 -> 200: bin 200-299
        {794, 0.0005, 198, 6},   // 198.5 -> 198: bin below 200
        {2398, 0.0005, 600, 1},  // 599.5 -> 600
        {1198, 0.0005, 300, 4},  // 299.5 -> 300
        {1202, 0.0005, 300, 4},  // 300.5 -> 300
        {100, 0.001, 100, 6},
    };
    for (const Case& c : cases) {
        const auto table = TableOf({{c.pixels, 6, 200, 200}});
        TCellFigures s;
        ASSERT_EQ(CalculateCellStatistics(*table, 1, c.pixelToMM, kRegion, s), TStatisticsStatus::Computed);
        EXPECT_EQ(s.MaxArea, c.area) << c.pixels;
        EXPECT_EQ(s.MinArea, c.area) << c.pixels;
        TAreaBins expected{};
        expected[c.bin] = 1;
        EXPECT_EQ(s.AreaBins, expected) << c.pixels;
    }
}

// A cell counts only with its marker strictly inside the region; sides 4..7 have classes of their own and
// every other count (3, 9, 0 of a removed cell) goes to SidesOther.
TEST(CellStatistics, CountsCellsStrictlyInsideAndClassesSides)
{
    const auto table = TableOf({
        {100, 3, 150, 150}, // counted, other
        {100, 9, 150, 151}, // counted, other
        {100, 4, 150, 152},
        {100, 5, 150, 153},
        {100, 6, 150, 154},
        {100, 6, 150, 155},
        {100, 7, 150, 156},
        {100, 6, 100, 150}, // on the top edge: not counted
        {100, 6, 300, 150}, // on the bottom edge
        {100, 6, 150, 100}, // on the left edge
        {100, 6, 150, 300}, // on the right edge
        {0, 0, 0, 0},       // removed cell
    });
    TCellFigures s;
    ASSERT_EQ(CalculateCellStatistics(*table, 12, 0.001, kRegion, s), TStatisticsStatus::Computed);
    EXPECT_EQ(s.CellCount, 7);
    EXPECT_EQ(s.Sides4, 1);
    EXPECT_EQ(s.Sides5, 1);
    EXPECT_EQ(s.Sides6, 2);
    EXPECT_EQ(s.Sides7, 1);
    EXPECT_EQ(s.SidesOther, 2);
    // Cells beyond n are not read even when the table holds them.
    ASSERT_EQ(CalculateCellStatistics(*table, 2, 0.001, kRegion, s), TStatisticsStatus::Computed);
    EXPECT_EQ(s.CellCount, 2);
}

// Mean, population SD, analysed area (of the counted cells), density and CV of three cells of 100, 200 and
// 300 µm² at 1 µm per pixel.
TEST(CellStatistics, SpreadAreaAndDensityOfCountedCells)
{
    const auto table = TableOf({{100, 6, 150, 150}, {200, 6, 160, 160}, {300, 6, 170, 170}, {500, 6, 10, 10}});
    TCellFigures s;
    ASSERT_EQ(CalculateCellStatistics(*table, 4, 0.001, kRegion, s), TStatisticsStatus::Computed);
    EXPECT_EQ(s.CellCount, 3);
    EXPECT_DOUBLE_EQ(s.MeanArea, 200.0);
    EXPECT_DOUBLE_EQ(s.AreaSD, std::sqrt(20000.0 / 3.0));
    EXPECT_DOUBLE_EQ(s.AreaCV, std::sqrt(20000.0 / 3.0) / 200.0);
    EXPECT_DOUBLE_EQ(s.AnalysedArea, 600e-6);
    EXPECT_EQ(s.Density, 5000);
    EXPECT_EQ(s.MaxArea, 300.0);
    EXPECT_EQ(s.MinArea, 100.0);
}

TEST(CellStatistics, NoCountedCellLeavesTheStartingFigures)
{
    const auto table = TableOf({{100, 6, 10, 10}});
    TCellFigures s;
    // A zero calibration is harmless when nothing is counted: no division is made.
    for (double pixelToMM : {0.0014, 0.0}) {
        ASSERT_EQ(CalculateCellStatistics(*table, 1, pixelToMM, kRegion, s), TStatisticsStatus::NoCells);
        EXPECT_EQ(s, kNoCountedCell); // all 0 but MinArea 65000
    }
}

TEST(CellStatistics, UnusableCalibrationIsAnArithmeticError)
{
    const auto table = TableOf({{100, 6, 150, 150}});
    TCellFigures s;
    for (double pixelToMM : {0.0, std::nan(""), HUGE_VAL, 1e-9 /* density beyond 16 bits */}) {
        EXPECT_EQ(CalculateCellStatistics(*table, 1, pixelToMM, kRegion, s), TStatisticsStatus::ArithmeticError)
            << pixelToMM;
    }
}

TEST(CellStatistics, HexagonalShareWithoutCellsIsZero)
{
    EXPECT_EQ(HexagonalPercent(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(HexagonalPercent(95, 180), 95.0 / 180.0 * 100.0);
}
