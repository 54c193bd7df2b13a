// The follow-up computed from examinations, without a database: the rate on hand-computed cases, the change
// from the baseline, the order of the rows and each kind of bad input showing a clear state.
#include "FollowUp.h"
#include "ProcessStateGuards.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// An examination of eye on the date (dd/mm/yyyy, may be empty) with that density and cells.
TExame Exam(std::int32_t id, int eye, const char* date, int density, int cells = 100, const char* time = "10:00:00")
{
    // Exam sets the fields the follow-up reads. With the default 100 cells, Sides6 is 50, so the
    // row texts show 50; AreaCV 0.35 shows as 35 and PaqMed as 540.
    TExame exam;
    exam.ID = id;
    exam.Olho = eye;
    exam.Data = QString::fromLatin1(date);
    exam.Hora = QString::fromLatin1(time);
    // Density and cell count are narrowed to 16 bits; every value used here fits.
    exam.Figures.Density = static_cast<std::uint16_t>(density);
    exam.Figures.CellCount = static_cast<std::uint16_t>(cells);
    exam.Figures.Sides6 = static_cast<std::uint16_t>(cells / 2);
    exam.Figures.AreaCV = 0.35;
    exam.PaqMed = 540;
    exam.TotalIMG = 3;
    exam.MedicoNome = QStringLiteral("Ana Souza");
    return exam;
}

// Five examinations four years (1461 days) apart: x = 0, 4, 8, 12, 16 years.
std::vector<TExame> FiveEvery4Years()
{
    // Each four-year step holds one 29 February, so it is 1461 days, exactly 4 × 365.25, and the x
    // values come out as whole years; 2000 to 2016 spans 5844 days.
    return {Exam(1, 0, "01/01/2000", 3000), Exam(2, 0, "01/01/2004", 2900), Exam(3, 0, "01/01/2008", 2850),
            Exam(4, 0, "01/01/2012", 2700), Exam(5, 0, "01/01/2016", 2650)};
}

// Eyes[0] holds eye 0 (OD) and Eyes[1] holds eye 1 (OS), as the tests below read them.
const TFollowUpEye& OD(const TFollowUp& f) { return f.Eyes[0]; }
const TFollowUpEye& OS(const TFollowUp& f) { return f.Eyes[1]; }

TEST(FollowUpRate, TheSlopeMatchesTheHandComputedCases)
{
    struct TCase {
        const char* what;
        std::vector<TExame> exams;
        std::optional<std::int32_t> baseline;
        double cellsPerYear;
        double percentPerYear;
        int points;
    } cases[] = {
        // 2500 to 2300 over 1461 days, exactly four years: -50 a year, -2 % of 2500.
        {"two points", {Exam(1, 0, "01/01/2019", 2500), Exam(2, 0, "01/01/2023", 2300)}, {}, -50.0, -2.0, 2},
        // dx = -8 -4 0 4 8, dy = 180 80 30 -120 -170: Sxy = -3600, Sxx = 160, slope -22.5; -0.75 % of 3000.
        {"five points", FiveEvery4Years(), {}, -22.5, -0.75, 5},
        // From the third on: dx = -4 0 4, dy = 116.7 -33.3 -83.3: Sxy = -800, Sxx = 32, slope -25; of 2850.
        {"baseline in the middle", FiveEvery4Years(), 3, -25.0, -25.0 / 2850.0 * 100.0, 3},
        // Rows before the baseline and examinations without cells take no part.
        {"zero cells ignored",
         {Exam(1, 0, "01/01/2019", 2500), Exam(2, 0, "01/06/2020", 0, 0), Exam(3, 0, "01/01/2023", 2300)},
         {},
         -50.0,
         -2.0,
         2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // BuildFollowUp takes the examinations, a birth date (empty here) and the chosen
        // baselines, the first of them for OD.
        const TFollowUp f = BuildFollowUp(c.exams, QDate(), {c.baseline, std::nullopt});
        const TFollowUpRate& rate = OD(f).Rate;
        ASSERT_TRUE(rate.Available) << rate.Text.toStdString();
        // The expected figures are exact, so only rounding noise is allowed.
        EXPECT_NEAR(rate.CellsPerYear, c.cellsPerYear, 1e-9);
        EXPECT_NEAR(rate.PercentPerYear, c.percentPerYear, 1e-9);
        EXPECT_EQ(rate.Points, c.points);
    }
}

TEST(FollowUpRate, TheTextShowsTheRoundedRateInTheProgramsSeparator)
{
    TDecimalSeparatorScope separator;
    // With ',' as the separator, -0.75 % is written -0,8 and -22.5 cells is written -22; the span
    // of 5844 days runs from the first examination to the last.
    NumberFormat::SetDecimalSeparator(QLatin1Char(','));
    const TFollowUp f = BuildFollowUp(FiveEvery4Years(), QDate(), {});
    EXPECT_EQ(OD(f).Rate.Text, QStringLiteral("Taxa de variação da densidade: -22 cél/mm² por ano (-0,8 % da "
                                              "referência por ano), 5 exames em 5844 dias"));
}

TEST(FollowUpChange, EachRowShowsItsChangeFromTheBaselineInCellsAndPercent)
{
    TDecimalSeparatorScope separator;
    NumberFormat::SetDecimalSeparator(QLatin1Char(','));
    struct TCase {
        const char* what;
        std::optional<std::int32_t> baseline;
        std::vector<QString> cells;
        std::vector<QString> percent;
        int baselineRow;
    } cases[] = {
        {"the oldest", {}, {"0", "-100", "-150", "-300", "-350"}, {"0,0", "-3,3", "-5,0", "-10,0", "-11,7"}, 0},
        // 3000 - 2850 = 150 is 5.26 % of 2850.
        {"the third", 3, {"+150", "+50", "0", "-150", "-200"}, {"+5,3", "+1,8", "0,0", "-5,3", "-7,0"}, 2},
    };
    // With the oldest, 3000, as baseline: 2650 - 3000 = -350, which is -11.67 % and is shown as
    // -11,7. With the third, 2850: 2900 - 2850 = +50, which is +1.75 % and is shown as +1,8.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TFollowUp f = BuildFollowUp(FiveEvery4Years(), QDate(), {c.baseline, std::nullopt});
        ASSERT_EQ(OD(f).Rows.size(), 5u);
        EXPECT_EQ(OD(f).BaselineRow, c.baselineRow);
        EXPECT_EQ(OD(f).BaselineChosen, c.baseline.has_value());
        for (std::size_t i = 0; i < 5; ++i) {
            const TFollowUpRow& row = OD(f).Rows[i];
            EXPECT_EQ(row.ChangeCells, c.cells[i]) << i;
            EXPECT_EQ(row.ChangePercent, c.percent[i]) << i;
            // Only the baseline row is flagged, and only it carries the note Referência.
            EXPECT_EQ(row.Baseline, int(i) == c.baselineRow) << i;
            EXPECT_EQ(row.Note, int(i) == c.baselineRow ? QStringLiteral("Referência") : QString()) << i;
        }
    }
}

TEST(FollowUpRows, FitAndFinishExaminationsOfOneDayAreToldApartByTheirTime)
{
    const std::vector<TExame> exams{Exam(1, 0, "10/03/2021", 2450, 100, "15:00:00"),
                                    Exam(2, 0, "10/03/2021", 2460, 100, "09:05:10"),
                                    Exam(3, 0, "10/03/2021", 2470, 100, "09:05:40"),
                                    Exam(4, 0, "11/03/2021", 2400, 100, "09:05:40"),
                                    Exam(5, 1, "10/03/2021", 2300, 100, "15:00:00"),
                                    Exam(6, 0, "", 2300),
                                    Exam(7, 0, "", 2300)};
    // Exams 6 and 7 have no date and go last; exam 5 is OS, so it is not among the OD rows.
    const TFollowUp f = BuildFollowUp(exams, QDate(), {});
    QStringList od;
    for (const TFollowUpRow& row : OD(f).Rows)
        od << row.DateText;
    // Two of that morning share the minute and show the seconds; a day alone, the other eye and the undated
    // rows keep the date as it was.
    EXPECT_EQ(od, (QStringList{"10/03/2021 09:05:10", "10/03/2021 09:05:40", "10/03/2021 15:00", "11/03/2021",
                               "sem data", "sem data"}));
    // The OS examination is alone on its day and shows the date only.
    EXPECT_EQ(OS(f).Rows[0].DateText, QStringLiteral("10/03/2021"));
}

TEST(FollowUpRows, EachEyeIsOldestFirstWithAgesAndTheUndatedLast)
{
    const std::vector<TExame> exams{Exam(7, 1, "10/03/2021", 2400),
                                    Exam(3, 0, "", 2300),
                                    Exam(5, 0, "10/03/2021", 2450, 100, "15:00:00"),
                                    Exam(4, 0, "10/03/2021", 2460, 100, "09:00:00"),
                                    Exam(2, 0, "05/01/2019", 2600),
                                    Exam(9, -1, "01/01/2020", 2500)};
    // Born 11/03/1980: 05/01/2019 gives 38, and 10/03/2021 gives 40 because the birthday falls on
    // the next day.
    const TFollowUp f = BuildFollowUp(exams, QDate(1980, 3, 11), {});
    std::vector<std::int32_t> ids;
    for (const TFollowUpRow& row : OD(f).Rows)
        ids.push_back(row.ExamId);
    // Oldest first: 2019, then one day ordered by time (4 at 09:00, 5 at 15:00), and undated 3
    // last; 7 is OS, and 9, with eye -1, is counted in WithoutEye.
    EXPECT_EQ(ids, (std::vector<std::int32_t>{2, 4, 5, 3}));
    EXPECT_EQ(OD(f).Rows[0].AgeText, QStringLiteral("38"));
    EXPECT_EQ(OD(f).Rows[1].AgeText, QStringLiteral("40")); // the day before the 41st birthday
    EXPECT_EQ(OD(f).Rows[3].DateText, QStringLiteral("sem data"));
    EXPECT_EQ(OD(f).Rows[3].AgeText, QString());
    EXPECT_EQ(OD(f).Rows[3].ChangeCells, QStringLiteral("—"));
    EXPECT_EQ(OS(f).Rows.size(), 1u);
    EXPECT_EQ(f.WithoutEye, 1);
    // FollowUpRowTexts gives the row's columns as strings; the values checked trace back to Exam:
    // density 2600, AreaCV 0.35 as 35, Sides6 50, PaqMed 540 and the doctor's name.
    const auto texts = FollowUpRowTexts(OD(f).Rows[0]);
    EXPECT_EQ(texts[0], QStringLiteral("05/01/2019"));
    EXPECT_EQ(texts[2], QStringLiteral("2600"));
    EXPECT_EQ(texts[3], QStringLiteral("—")) << "no precision kept";
    EXPECT_EQ(texts[6], QStringLiteral("35"));
    EXPECT_EQ(texts[7], QStringLiteral("50"));
    EXPECT_EQ(texts[8], QStringLiteral("540"));
    EXPECT_EQ(texts[10], QStringLiteral("Ana Souza"));
}

TEST(FollowUpBadInput, EachCaseShowsAClearStateAndNoMisleadingRate)
{
    struct TCase {
        const char* what;
        std::vector<TExame> exams;
        std::optional<std::int32_t> baseline;
        int baselineRow;
        const char* rateText; // the start of the text: the reason there is no rate
        const char* eyeState;
        const char* baselineNote;
    } cases[] = {
        {"no examination", {}, {}, -1, "Sem taxa: nenhum exame deste olho.", "Nenhum exame do olho direito (OD).", ""},
        {"a single examination",
         {Exam(1, 0, "01/01/2020", 2500)},
         {},
         0,
         "Sem taxa: é preciso ao menos dois exames a partir da referência.",
         "",
         ""},
        {"two on the same day",
         {Exam(1, 0, "01/01/2020", 2500), Exam(2, 0, "01/01/2020", 2400, 100, "11:00:00")},
         {},
         0,
         "Sem taxa: os exames a partir da referência estão a menos de 30 dias um do outro.",
         "",
         ""},
        {"29 days apart",
         {Exam(1, 0, "01/01/2020", 2500), Exam(2, 0, "30/01/2020", 2400)},
         {},
         0,
         "Sem taxa: os exames a partir da referência estão a menos de 30 dias",
         "",
         ""},
        {"only examinations without cells",
         {Exam(1, 0, "01/01/2020", 0, 0), Exam(2, 0, "01/01/2021", 0, 0)},
         {},
         -1,
         "Sem taxa: nenhum exame deste olho tem data e células contadas.",
         "",
         ""},
        {"density without cells",
         {Exam(1, 0, "01/01/2020", 2500, 0), Exam(2, 0, "01/01/2021", 2400, 0)},
         {},
         -1,
         "Sem taxa: nenhum exame deste olho tem data e células contadas.",
         "",
         ""},
        {"only undated examinations",
         {Exam(1, 0, "", 2500), Exam(2, 0, "", 2400)},
         {},
         -1,
         "Sem taxa: nenhum exame deste olho tem data e células contadas.",
         "",
         ""},
        {"the baseline is the last examination",
         {Exam(1, 0, "01/01/2020", 2500), Exam(2, 0, "01/01/2022", 2400)},
         2,
         1,
         "Sem taxa: é preciso ao menos dois exames a partir da referência.",
         "",
         ""},
        {"a stored baseline no longer stored",
         {Exam(1, 0, "01/01/2020", 2500), Exam(2, 0, "01/01/2022", 2400)},
         77,
         0,
         "Taxa de variação",
         "",
         "O exame escolhido como referência não está disponível"},
        {"a stored baseline without cells",
         {Exam(1, 0, "01/01/2019", 0, 0), Exam(2, 0, "01/01/2020", 2500), Exam(3, 0, "01/01/2022", 2400)},
         1,
         1,
         "Taxa de variação",
         "",
         "O exame escolhido como referência não está disponível"},
    };
    // The 29-day case spans 1 to 30 January. "Density without cells" is unmeasured because its
    // cell count is 0. A baseline of 77 matches no examination and one of exam 1 has no cells, so
    // in both cases the baseline falls to the first measured row and a note explains why.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TFollowUp f = BuildFollowUp(c.exams, QDate(), {c.baseline, std::nullopt});
        const TFollowUpEye& eye = OD(f);
        EXPECT_EQ(eye.BaselineRow, c.baselineRow);
        // The rate counts as available exactly when the expected text starts with Taxa.
        EXPECT_EQ(eye.Rate.Available, QString::fromUtf8(c.rateText).startsWith(QStringLiteral("Taxa")));
        EXPECT_TRUE(eye.Rate.Text.startsWith(QString::fromUtf8(c.rateText))) << eye.Rate.Text.toStdString();
        // Even without a rate both numbers must be finite, never NaN or infinity.
        EXPECT_TRUE(std::isfinite(eye.Rate.CellsPerYear) && std::isfinite(eye.Rate.PercentPerYear));
        EXPECT_EQ(eye.State, QString::fromUtf8(c.eyeState));
        // An empty expected note means the eye's baseline note must be empty.
        if (*c.baselineNote == '\0')
            EXPECT_TRUE(eye.BaselineNote.isEmpty()) << eye.BaselineNote.toStdString();
        else
            EXPECT_TRUE(eye.BaselineNote.startsWith(QString::fromUtf8(c.baselineNote)));
        // Rows that are not measured show dashes for both changes and always explain themselves in
        // Note.
        for (const TFollowUpRow& row : eye.Rows) {
            if (!row.Measured) {
                EXPECT_EQ(row.ChangeCells, QStringLiteral("—"));
                EXPECT_EQ(row.ChangePercent, QStringLiteral("—"));
                EXPECT_FALSE(row.Note.isEmpty());
            }
        }
    }
}

TEST(FollowUpBadInput, APatientWithoutExaminationsOfEitherEyeSaysSo)
{
    struct TCase {
        std::vector<TExame> exams;
        const char* state;
    } cases[] = {
        {{}, "Nenhum exame deste paciente foi encontrado."},
        {{Exam(1, -1, "01/01/2020", 2500)}, "Nenhum exame deste paciente tem o olho (OD ou OS) registrado."},
        {{Exam(1, 1, "01/01/2020", 2500)}, ""},
    };
    for (const TCase& c : cases) {
        // Empty input, and input whose only examination has eye -1, each get a patient-wide state;
        // a single OS examination leaves that state empty.
        const TFollowUp f = BuildFollowUp(c.exams, QDate(), {});
        EXPECT_EQ(f.State, QString::fromUtf8(c.state));
    }
}

TEST(FollowUpRate, ThirtyDaysApartIsEnoughAndTheOrderOfThePointsDoesNotMatter)
{
    // FollowUpRate takes (date, density) points and the reference density. 1 to 31 January is 30
    // days, so 2500 to 2490 gives -10 / (30 / 365.25) = -121.75 cells a year, whichever order the
    // points come in.
    const TFollowUpRate forward = FollowUpRate({{QDate(2020, 1, 1), 2500}, {QDate(2020, 1, 31), 2490}}, 2500);
    const TFollowUpRate backward = FollowUpRate({{QDate(2020, 1, 31), 2490}, {QDate(2020, 1, 1), 2500}}, 2500);
    ASSERT_TRUE(forward.Available);
    EXPECT_EQ(forward.SpanDays, 30);
    EXPECT_NEAR(forward.CellsPerYear, -10.0 / (30 / 365.25), 1e-9);
    EXPECT_NEAR(backward.CellsPerYear, forward.CellsPerYear, 1e-9);
    // With a reference density of 0 no rate is available.
    EXPECT_FALSE(FollowUpRate({{QDate(2020, 1, 1), 2500}, {QDate(2021, 1, 1), 2400}}, 0).Available);
}

} // namespace
