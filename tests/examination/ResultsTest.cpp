// The results without a screen: the chart series, the summary texts, what "Salvar" reads and stores, the
// report's texts and charts, and the age and birth-date rules they use.
#include "DensityPrecision.h"
#include "ExamSaving.h"
#include "ExamSession.h"
#include "FixationRules.h"
#include "MeasurementGuard.h"
#include "NumberFormat.h"
#include "QtPrinters.h"
#include "ReportContent.h"
#include "ResultsSummary.h"
#include "UBSeriesPlot.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

// Builds a two-frame result set from five side-class counts in the order 4, 5, 6, 7 and other
// sides, with optional area bins and a density that defaults to 2500; it fills only the figures
// the tests below read.
TExamResults Results(TSideCounts sides, TAreaBins bins = {}, uint16_t density = 2500)
{
    TExamResults r;
    // FrameCount is what the report prints as the frames used and what the stored record keeps as
    // TotalIMG, so both read "2" in later tests.
    r.FrameCount = 2;
    r.Figures.Sides4 = sides[0];
    r.Figures.Sides5 = sides[1];
    r.Figures.Sides6 = sides[2];
    r.Figures.Sides7 = sides[3];
    r.Figures.SidesOther = sides[4];
    // The cell count is kept equal to the sum of the side classes so that percentages come out
    // whole: {0, 0, 120, 0, 0} gives a hexagonal share of 120/120, shown as "100".
    r.Figures.CellCount = static_cast<uint16_t>(sides[0] + sides[1] + sides[2] + sides[3] + sides[4]);
    r.Figures.AreaBins = bins;
    r.Figures.Density = density;
    return r;
}

// The record "Salvar" stores of a result set.
TExame RecordOf(const TExamResults& results)
{
    TExame exam;
    // Going through FillExamFromResults means that every summary in these tests is computed from
    // the same fields that saving would write.
    FillExamFromResults(exam, results);
    return exam;
}

// Sets the number format's decimal separator for one scope and puts the previous one back on
// destruction, so a test's separator never leaks into the next test. `previous` is read in its
// default member initializer, which runs before the constructor body changes the separator.
struct TSeparatorScope {
    QChar previous = NumberFormat::DecimalSeparator();
    explicit TSeparatorScope(QChar separator) { NumberFormat::SetDecimalSeparator(separator); }
    ~TSeparatorScope() { NumberFormat::SetDecimalSeparator(previous); }
};

} // namespace

// The pie gets a slice only for side classes that have cells, in the class order 4, 5, 6, 7 and N,
// each with a fixed label and colour.
TEST(SeriesPlot, SlicesOnlyForSideClassesWithCellsInTheirOrderAndColours)
{
    TChartData charts;
    const TExamResults allHexagonal = Results({0, 0, 120, 0, 0});
    TBSeriesPlot(charts, allHexagonal).PlotPolymorphism();
    ASSERT_EQ(charts.Polymorphism.size(), 1u);
    EXPECT_EQ(charts.Polymorphism[0], (TPieSlice{QStringLiteral("6 lados"), 120, QColor(111, 215, 152)}));
    // 120 hexagonal cells out of 120 give a share of 100 %, written without a decimal part.
    EXPECT_EQ(SummaryOf(RecordOf(allHexagonal)).HexCells, QStringLiteral("100"));

    TChartData mixed;
    const TExamResults results = Results({3, 0, 40, 7, 1});
    TBSeriesPlot(mixed, results).PlotPolymorphism();
    QStringList labels;
    for (const TPieSlice& s : mixed.Polymorphism)
        labels << s.Label + QLatin1Char('=') + QString::number(s.Value);
    // The 5-sided class has no cells here, so it has no slice and "6 lados" follows "4 lados"
    // directly.
    EXPECT_EQ(labels, (QStringList{"4 lados=3", "6 lados=40", "7 lados=7", "N lados=1"}));
    // The class for other side counts is always last, and it keeps its own colour.
    EXPECT_EQ(mixed.Polymorphism.back().Colour, QColor(12, 58, 144));
}

TEST(SeriesPlot, BarsRunFromTheSmallestAreaClassWithZeroCountsKept)
{
    // Bins are held largest first: more than 699 .. below 200.
    const TExamResults results = Results({}, TAreaBins{7, 0, 5, 4, 3, 2, 1});
    TChartData charts;
    TBSeriesPlot(charts, results).PlotPolymegathism();
    std::vector<std::pair<double, double>> bars;
    for (const TBarPoint& b : charts.Polymegathism) {
        bars.emplace_back(b.X, b.Value);
        EXPECT_EQ(b.Colour, QColor(111, 215, 152));
    }
    // The X positions run from 100 to 700 in steps of 100. The bins {7, 0, 5, 4, 3, 2, 1} read in
    // reverse give the values 1, 2, 3, 4, 5, 0, 7, and the empty bin still takes its bar at 600.
    EXPECT_EQ(bars, (std::vector<std::pair<double, double>>{
                        {100, 1}, {200, 2}, {300, 3}, {400, 4}, {500, 5}, {600, 0}, {700, 7}}));
}

// Ages above 100 are drawn at 100, so the patient's point stays on the age axis. An age of 0 is
// drawn at 0 and is not raised.
TEST(SeriesPlot, DensityReferenceLinesAndThePatientPointWithOldAgesAt100)
{
    struct TCase {
        int age;
        double plottedAt;
    } cases[] = {{40, 40}, {100, 100}, {101, 100}, {130, 100}, {0, 0}};
    for (const TCase& c : cases) {
        TChartData charts;
        const TExamResults results = Results({}, {}, 2731);
        TBSeriesPlot(charts, results).PlotDensityForAge(c.age);
        // The first three density series are fixed two-point reference lines. They do not depend
        // on the age or on the measured density.
        EXPECT_EQ(charts.Density[0].Points, (std::vector<QPointF>{{1, 3156}, {100, 2070}}));
        EXPECT_EQ(charts.Density[1].Points, (std::vector<QPointF>{{1, 3439}, {100, 2546}}));
        EXPECT_EQ(charts.Density[2].Points, (std::vector<QPointF>{{1, 2873}, {100, 1594}}));
        // The fourth series is the single patient point at the clamped age and the measured
        // density, here 2731.
        EXPECT_EQ(charts.Density[3].Points, (std::vector<QPointF>{{c.plottedAt, 2731}})) << c.age;
        EXPECT_EQ(charts.Density[3].Look, TLineLook::PatientPoint);
    }
}

// The loop plots into `twice` two times and into `once` one time. Clearing the series first keeps
// a second plot from adding points or slices to the first one.
TEST(SeriesPlot, PlottingTwiceAfterClearingGivesTheSameCharts)
{
    const TExamResults results = Results({1, 2, 3, 4, 5}, TAreaBins{1, 2, 3, 4, 5, 6, 7});
    TChartData once, twice;
    for (TChartData* charts : {&once, &twice, &twice}) {
        TBSeriesPlot plot(*charts, results);
        plot.ClearSeries();
        plot.PlotPolymorphism();
        plot.PlotPolymegathism();
        plot.PlotDensityForAge(50);
    }
    EXPECT_EQ(once, twice);
}

// Redraws the charts from the stored side counts, bins, age and density alone. The empty result
// set passed to the stored plot shows that those calls do not read the results.
TEST(SeriesPlot, StoredValuesGiveTheSameSeriesAndTheAgeInTheTitle)
{
    const TExamResults results = Results({2, 9, 30, 4, 0}, TAreaBins{0, 1, 2, 3, 4, 5, 6}, 2400);
    TChartData generated, stored;
    TBSeriesPlot fromResults(generated, results);
    fromResults.PlotPolymorphism();
    fromResults.PlotPolymegathism();
    // An age of 104 is clamped to 100 on both paths. Only the stored title carries the age as
    // given.
    fromResults.PlotDensityForAge(104);
    const TExamResults none;
    TBSeriesPlot fromStore(stored, none);
    fromStore.ClearCharts();
    fromStore.PlotStoredPolymorphism(SideCountsOf(results.Figures));
    fromStore.PlotStoredPolymegathism(results.Figures.AreaBins);
    fromStore.PlotStoredDensity(104, 2400);
    EXPECT_EQ(stored.Polymorphism, generated.Polymorphism);
    EXPECT_EQ(stored.Polymegathism, generated.Polymegathism);
    EXPECT_EQ(stored.Density, generated.Density);
    EXPECT_EQ(generated.DensityTitle, QStringLiteral("Densidade Endotelial X Idade"));
    EXPECT_EQ(stored.DensityTitle, QStringLiteral("Densidade endotelial x Idade (104 anos)"));
}

// Reopening a stored examination is not a change of its texts, however they were stored (by another program,
// without the last line break, with "\r\n"); a word typed is.
TEST(SeveralPeopleStoredTexts, AReviewedTextIsChangedOnlyWhenSomethingWasTyped)
{
    // The session is built for a stored examination whose id matches the review id, as when a
    // saved record is opened again.
    TExamInputs inputs;
    inputs.ReviewId = 77;
    inputs.Exam.ID = 77;
    inputs.Exam.Data = QStringLiteral("14/06/2020");
    const struct {
        const char* stored;
        const char* shown;
        bool changed;
    } cases[] = {
        {"Normal", "Normal", false},
        {"Normal\n", "Normal", false},
        {"linha 1\r\nlinha 2\r\n", "linha 1\nlinha 2", false},
        {"", "", false},
        {"Normal", "Normal.", true},
        {"", "Guttata", true},
        {"Normal\n", "", true},
    };
    // Each case first checks that the stored text, as ShownMemoText presents it, never counts as a
    // change. It then checks the text the user left on screen. Clearing a stored "Normal\n" to
    // empty does count.
    for (const auto& c : cases) {
        inputs.Exam.Diagnostico = QString::fromUtf8(c.stored);
        const TExamSession review(inputs);
        EXPECT_EQ(TextsChangedSinceSave(review, ShownMemoText(review.Exam().Diagnostico), QString()), false)
            << c.stored << " as shown";
        EXPECT_EQ(TextsChangedSinceSave(review, QString::fromUtf8(c.shown), QString()), c.changed) << c.stored;
    }
}

// "Por bordas" stands beside the tessellation's figures: the same CV reads the same in both, whatever its size.
TEST(ResultsSummary, TheTracedCVIsWrittenAsTheTessellationsCV)
{
    // The CVs cover small, ordinary and above-1 values, so the two fields must agree on rounding
    // and on width at every size.
    for (const double cv : {0.08, 0.2804, 0.004, 0.995, 1.2345}) {
        TExame exam = RecordOf(Results({10, 20, 65, 5, 0}));
        exam.Figures.AreaCV = cv;
        exam.Bordas = TTracedFigures{120, 2511.6, 398.2, 111.5, cv, 45.6, 0.0};
        const TResultsSummary s = SummaryOf(exam);
        EXPECT_EQ(s.TracedCV, s.CV) << cv;
        EXPECT_TRUE(TracedLine(s).contains(QStringLiteral(" · CV ") + s.CV + QStringLiteral(" % · "))) << cv;
    }
}

// Worked formats under '.': a mean of 399.999 shows as "400.00", a CV of 0.1234 as "12", a
// thickness of 45 padded to "045", and a precision of 1.396 as "1.4". The last three fields are
// "—" because the record has no traced figures.
TEST(ResultsSummary, FormatsOfTheSummaryUnderEitherSeparator)
{
    TExamResults r = Results({10, 20, 65, 5, 0});
    r.Figures.AnalysedArea = 0.04124;
    r.Figures.AreaSD = 101.456;
    r.Figures.MinArea = 120.0;
    r.Figures.MeanArea = 399.999;
    r.Figures.MaxArea = 880.5;
    r.Figures.AreaCV = 0.1234;
    r.Thickness = 45;
    r.FrameCount = 3;
    r.CountedCells = 300;
    r.DensityPrecision = 1.396;
    {
        const TSeparatorScope dot('.');
        EXPECT_EQ(SummaryOf(RecordOf(r)),
                  (TResultsSummary{"100", "0.041", "2500", "101.46", "120.00", "400.00", "880.50", "65", "12", "045",
                                   "3", "300", "1.4", "—", "—", "—"}));
        EXPECT_EQ(TracedLine(SummaryOf(RecordOf(r))), QStringLiteral("—"));
        // The traced figures, when the record has them: whole cells/mm², CV and hexagonal share in percent.
        TExame traced = RecordOf(r);
        traced.Bordas = TTracedFigures{120, 2511.6, 398.2, 111.5, 0.2804, 45.6, 0.0};
        // A density of 2511.6 is shown as 2512, a CV of 0.2804 as 28 % and a hexagonal share of
        // 45.6 as 46 %.
        EXPECT_EQ(TracedLine(SummaryOf(traced)), QStringLiteral("2512 cel/mm² · CV 28 % · hexagonais 46 %"));
        // The precision is appended to the density after " ± " only when the record holds one.
        EXPECT_EQ(DensityWithPrecision(SummaryOf(RecordOf(r))), QStringLiteral("2500 ± 1.4 %"));
    }
    // From here to the end of the test, the decimal separator is the comma.
    const TSeparatorScope comma(',');
    EXPECT_EQ(SummaryOf(RecordOf(r)).TotalArea, QStringLiteral("0,041"));
    EXPECT_EQ(SummaryOf(RecordOf(r)).MaxSize, QStringLiteral("880,50"));
    EXPECT_EQ(DensityWithPrecision(SummaryOf(RecordOf(r))), QStringLiteral("2500 ± 1,4 %"));
    // Nothing measured is shown as no measurement, never as a thickness of 000; a record stored before the
    // count was kept shows neither the count nor a precision.
    r.Thickness.reset();
    EXPECT_EQ(SummaryOf(RecordOf(r)).AvgPaq, QStringLiteral("—"));
    TExame older = RecordOf(r);
    // With both fields empty, the record looks like one saved before counts and precision existed.
    older.CelulasContadas.reset();
    older.PrecisaoDensidade.reset();
    EXPECT_EQ(SummaryOf(older).CountedCells, QStringLiteral("—"));
    EXPECT_EQ(DensityWithPrecision(SummaryOf(older)), QStringLiteral("2500"));
}

// Checks that the precision is 100 × 1.96 × CV / √cells in percent, and that there is no value for
// zero cells or for a negative or NaN CV. A zero CV gives exactly 0 rather than no value.
TEST(MeasurementGuard, MeasurementTrustThePrecisionFormulaOnHandComputedCases)
{
    const struct {
        double cv;
        long long cells;
        std::optional<double> percent;
    } cases[] = {
        {0.30, 140, 100.0 * 1.96 * 0.30 / std::sqrt(140.0)}, // 4.97 %: about the 140 cells needed for 5 %
        {0.25, 100, 4.9},                                    // 1.96 x 0.25 / 10 = 0.049
        {0.40, 1600, 1.96},                                  // 1.96 x 0.40 / 40
        {0.0, 50, 0.0},                                      // identical cells
        {0.30, 0, std::nullopt},                             // nothing counted
        {-0.1, 100, std::nullopt},
        {std::nan(""), 100, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<double> got = DensityPrecision95(c.cv, c.cells);
        ASSERT_EQ(got.has_value(), c.percent.has_value()) << c.cv << " " << c.cells;
        if (got) {
            EXPECT_NEAR(*got, *c.percent, 1e-12) << c.cv << " " << c.cells;
        }
    }
}

// The limits are at least 100 cells and at most ±5.0 %. The precision is compared as shown with
// one decimal, so 5.04 (shown as 5,0) passes and 5.06 (shown as 5,1) warns and names the limit.
TEST(MeasurementGuard, MeasurementTrustTheWarningAtAndAroundBothLimits)
{
    const TSeparatorScope comma(',');
    const TMeasurementLimits limits{100, 5.0};
    const auto warning = [&](std::optional<std::int32_t> cells, std::optional<double> precision) {
        TExame exam;
        exam.CelulasContadas = cells;
        exam.PrecisaoDensidade = precision;
        return MeasurementWarning(exam, limits);
    };
    EXPECT_EQ(warning(100, 5.0), QString()) << "at both limits";
    EXPECT_EQ(warning(101, 4.9), QString());
    EXPECT_EQ(warning(100, 5.04), QString()) << "shown as 5,0";
    // A low count warns even when the precision is within its limit, and the text still gives that
    // precision.
    EXPECT_EQ(warning(99, 4.0),
              QStringLiteral("Atenção: contagem baixa (99 células); densidade com precisão de ±4,0 %"));
    EXPECT_EQ(warning(100, 5.06), QStringLiteral("Atenção: densidade com precisão de ±5,1 % (limite ±5,0 %)"));
    EXPECT_EQ(warning(2, 7.36),
              QStringLiteral("Atenção: contagem baixa (2 células); densidade com precisão de ±7,4 %"));
    // With cells counted but no precision, the count warning says that the precision is unknown.
    EXPECT_EQ(warning(0, std::nullopt), QStringLiteral("Atenção: contagem baixa (0 células); densidade sem precisão "
                                                       "conhecida"));
    EXPECT_EQ(warning(std::nullopt, std::nullopt), QString()) << "stored before the count was kept";
}

TEST(ResultsSummary, HexagonalShareOfStoredCounts)
{
    struct TCase {
        uint16_t hexagonal, cells;
        const char* shown;
    } cases[] = {{7, 10, "70"}, {5, 100, "05"}, {10, 10, "100"}, {0, 0, "00"}, {1, 3, "33"}};
    for (const TCase& c : cases)
        EXPECT_EQ(HexagonalPercentText(c.hexagonal, c.cells), QString::fromLatin1(c.shown))
            << c.hexagonal << "/" << c.cells;
    // The record is built by hand, with no results, to show that the summary reads the stored
    // counts and the stored PaqMed directly.
    TExame exam;
    exam.Figures.CellCount = 10;
    exam.Figures.Sides6 = 7;
    exam.PaqMed = 512;
    exam.TotalIMG = 2;
    EXPECT_EQ(SummaryOf(exam).HexCells, QStringLiteral("70"));
    EXPECT_EQ(SummaryOf(exam).AvgPaq, QStringLiteral("512"));
}

// What the page shows before saving is what the stored columns give back: every decimal held to three places
// first, so a CV of 0.1251 is not shown as 13 % and reprinted as 12 %.
TEST(ExamSaving, RecordIntegrityTheAreaAndEveryDecimalAreShownAsStored)
{
    const TSeparatorScope dot('.');
    struct TCase {
        double value;
        double stored;
    } cases[] = {{0.13606, 0.136}, {0.1251, 0.125}, {0.1255, 0.126}, {412.1249, 412.125}, {0.0, 0.0}};
    for (const TCase& c : cases) {
        TExamResults r = Results({0, 0, 10, 0, 0});
        r.Figures.AnalysedArea = r.Figures.AreaCV = r.Figures.MeanArea = c.value;
        const TExamResults stored = ResultsAsStored(r);
        EXPECT_EQ(stored.Figures.AnalysedArea, c.stored) << c.value;
        EXPECT_EQ(stored.Figures.AreaCV, c.stored) << c.value;
        EXPECT_EQ(stored.Figures.MeanArea, c.stored) << c.value;
        EXPECT_EQ(stored.Figures.CellCount, r.Figures.CellCount);
    }
    TExamResults r = Results({0, 0, 10, 0, 0});
    r.Figures.AreaCV = 0.1251;
    // Once stored as 0.125, the CV reads "12" on the page and in every reprint.
    EXPECT_EQ(SummaryOf(RecordOf(ResultsAsStored(r))).CV, QStringLiteral("12"));
}

TEST(ExamSaving, TheRecordStoresTheHexagonalCountAndTheCountTexts)
{
    // The side counts total 180 cells, so the 95 hexagonal cells give 95/180 = 52.8 %, shown as
    // "53".
    TExamResults r = Results({12, 40, 95, 30, 3}, TAreaBins{1, 2, 3, 4, 5, 6, 7});
    r.Thickness = 520;
    TExame exam;
    FillExamFromResults(exam, r);
    EXPECT_EQ(exam.Figures.Sides6, 95); // the page shows 53 (%), the record keeps the count
    EXPECT_EQ(SummaryOf(exam).HexCells, QStringLiteral("53"));
    // The side counts are joined with ';' in class order. The bins are joined in the order they
    // are held, largest area first.
    EXPECT_EQ(BuildMorphoInfo(exam.Figures), QStringLiteral("12;40;95;30;3"));
    EXPECT_EQ(BuildMegatInfo(exam.Figures), QStringLiteral("1;2;3;4;5;6;7"));
    EXPECT_EQ(exam.PaqMed, 520);
    EXPECT_EQ(exam.TotalIMG, 2);
}

// StoredMemoText turns "\r\n" into "\n" and ends a non-empty text with exactly one "\n". An empty
// text stays empty, and a text that already ends in a break gets no second one.
TEST(ExamSaving, MemoTextsEndEachLineWithALineBreak)
{
    const std::pair<const char*, const char*> cases[] = {{"", ""},
                                                         {"Córnea clara", "Córnea clara\n"},
                                                         {"linha 1\nlinha 2", "linha 1\nlinha 2\n"},
                                                         {"linha 1\r\nlinha 2", "linha 1\nlinha 2\n"},
                                                         {"já terminada\n", "já terminada\n"}};
    for (const auto& [typed, stored] : cases)
        EXPECT_EQ(StoredMemoText(QString::fromUtf8(typed)), QString::fromUtf8(stored)) << typed;
    // Shown again, a stored text loses only the break that ends it: it stores as it was.
    for (const auto& [typed, stored] : cases)
        EXPECT_EQ(StoredMemoText(ShownMemoText(QString::fromUtf8(stored))), QString::fromUtf8(stored)) << typed;
}

// The shared report inputs: a record built from results with four non-empty side classes and a
// density of 2600. The birthday falls one day after the examination's calendar day, so the age on
// the examination day is 39.
struct ReportContentTest : ::testing::Test {
    TReportSources sources;
    void SetUp() override
    {
        sources.Exam = RecordOf(Results({3, 10, 50, 7, 0}, TAreaBins{0, 1, 2, 3, 4, 5, 6}, 2600));
        sources.Exam.Prontuario = 4321;
        sources.Exam.Data = QStringLiteral("14/06/2020");
        sources.Exam.Hora = QStringLiteral("09:30:05");
        sources.Exam.MedicoNome = QStringLiteral("Ana Souza");
        sources.Exam.MedicoCRM = QStringLiteral("CRM 1234");
        sources.Exam.Diagnostico = QStringLiteral("linha 1\nlinha 2\n");
        sources.Patient.Name = QStringLiteral("Maria da Silva");
        sources.Patient.BirthDate = QDate(1980, 6, 15);
        sources.ClinicName = QStringLiteral("Clínica Visão");
        sources.ClinicPhone = QStringLiteral("(11) 5555-0101");
        sources.PrintedAt = QDateTime(QDate(2026, 3, 10), QTime(16, 5, 0));
    }
};

TEST_F(ReportContentTest, TextsOfThePage)
{
    const TReportContent c = FillReport(sources).Content;
    EXPECT_EQ(c.PatientName, QStringLiteral("Maria da Silva"));
    // The age is counted up to the examination date, not up to the print time, which is years
    // later.
    EXPECT_EQ(c.PatientInfo, QStringLiteral("Prontuário : 4321 - Dt. Nasc. : 15/06/1980 - 39 anos"));
    EXPECT_EQ(c.DoctorLine, QStringLiteral("Resp.: Ana Souza - CRM: CRM 1234"));
    EXPECT_EQ(c.ExaminationDate, QStringLiteral("14/06/2020 - 09:30:05"));
    EXPECT_EQ(c.ClinicPhone, QStringLiteral("Tel.: (11) 5555-0101"));
    EXPECT_EQ(c.PrintTime, QStringLiteral("10/03/2026 - 16:05:00"));
    EXPECT_EQ(c.Figures, SummaryOf(sources.Exam));
    EXPECT_EQ(c.FramesUsed, QStringLiteral("2"));
    // The stored diagnosis is shown without the line break that ends it, as ShownMemoText does for
    // the screen.
    EXPECT_EQ(c.Diagnosis, QStringLiteral("linha 1\nlinha 2"));
}

TEST_F(ReportContentTest, FixationAndEyeTexts)
{
    struct TCase {
        const char* side;
        uint16_t hour;
        uint8_t eye;
        const char* fixation;
        const char* eyeText;
    } cases[] = {{"", 0, 0, "0 (Central)", "OD"}, {"T", 0, 1, "0 (Central)", "OS"}, {"", 6, 0, "6h", "OD"},
                 {"N", 2, 0, "2h (N)", "OD"},     {"N", 8, 1, "8h (N)", "OS"},      {"", 12, 1, "12h", "OS"}};
    for (const TCase& c : cases) {
        sources.Exam.FixSide = QString::fromLatin1(c.side);
        sources.Exam.FixPos = c.hour;
        sources.Exam.Olho = c.eye;
        const TReportContent content = FillReport(sources).Content;
        EXPECT_EQ(content.Fixation, QString::fromLatin1(c.fixation)) << c.hour << c.side;
        EXPECT_EQ(content.Eye, QString::fromLatin1(c.eyeText));
    }
}

// The same examination printed on any day shows the age on the examination day, in the patient line and in the
// density chart.
TEST_F(ReportContentTest, RecordIntegrityAReprintShowsTheAgeOfTheExaminationDay)
{
    // The print dates fall on the examination day, after it and years after it. The patient point
    // and the patient line must show 39 in every case.
    for (const QDate printed : {QDate(2020, 6, 14), QDate(2026, 3, 10), QDate(2031, 1, 1)}) {
        sources.PrintedAt = QDateTime(printed, QTime(10, 0));
        const TReportBuild build = FillReport(sources);
        EXPECT_TRUE(build.DensityPlotted);
        EXPECT_EQ(build.Content.Charts.Density[3].Points, (std::vector<QPointF>{{39, 2600}})) << printed.year();
        EXPECT_TRUE(build.Content.PatientInfo.endsWith(QStringLiteral("39 anos")));
    }
    // Only the empty class for other side counts lacks a slice, so four slices remain.
    EXPECT_EQ(FillReport(sources).Content.Charts.Polymorphism.size(), 4u);
}

// A patient without a birth date has an unknown age, printed as such and never as 0.
TEST_F(ReportContentTest, RecordIntegrityAnUnknownAgeIsPrintedAsUnknown)
{
    // An invalid QDate stands for a missing birth date. The density chart is then not plotted at
    // all, while the area bars are still drawn, empty bins included.
    sources.Patient.BirthDate = QDate();
    const TReportBuild build = FillReport(sources);
    EXPECT_FALSE(build.DensityPlotted);
    EXPECT_EQ(build.Content.PatientInfo,
              QStringLiteral("Prontuário : 4321 - Dt. Nasc. : não informada - idade desconhecida"));
    for (const TLineSeries& line : build.Content.Charts.Density)
        EXPECT_TRUE(line.Points.empty());
    EXPECT_EQ(build.Content.Charts.Polymegathism.size(), 7u);
}

// The density-for-age axis always holds the patient's point, above 3500 or below 500 as well.
TEST(SeriesPlot, RecordIntegrityTheDensityAxisHoldsThePatientsPoint)
{
    struct TCase {
        uint16_t density;
        TAxisRange report, page;
    } cases[] = {{2600, {500, 3500}, {493, 3500}},
                 {3697, {500, 4000}, {493, 4000}},
                 {5210, {500, 5500}, {493, 5500}},
                 {300, {0, 3500}, {0, 3500}}};
    for (const TCase& c : cases) {
        TExame exam;
        exam.Figures.Density = c.density;
        const TChartData charts = ChartsOf(exam.Figures, 40);
        EXPECT_EQ(DensityAxisRange(charts, {500, 3500}), c.report) << c.density;
        EXPECT_EQ(DensityAxisRange(charts, {493, 3500}), c.page) << c.density;
    }
}

TEST(ReportFileName, PatientEyeDateAndTimeWithoutPathCharacters)
{
    // The name is built from the patient's name, the eye text (1 is OS), the date reordered to
    // year-month-day and the time without its colons, ending in ".pdf".
    EXPECT_EQ(
        ReportFileName(QStringLiteral("Maria da Silva"), 1, QStringLiteral("14/06/2020"), QStringLiteral("09:30:05")),
        QStringLiteral("Maria da Silva - OS - 2020-06-14 093005.pdf"));
    // A name carrying path separators, a drive-style colon and leading dots must yield a name with
    // no '/' or ':' in it and no leading '.'.
    const QString hostile =
        ReportFileName(QStringLiteral("../../etc/x:y"), 0, QStringLiteral("14/06/2020"), QStringLiteral("09:30:05"));
    EXPECT_FALSE(hostile.contains(QLatin1Char('/')));
    EXPECT_FALSE(hostile.contains(QLatin1Char(':')));
    EXPECT_FALSE(hostile.startsWith(QLatin1Char('.')));
}
