// The follow-up on a real database under the offscreen platform: what the store reads and refuses to write,
// the baseline remembered across a reopen, older databases upgraded and then used, the launcher and the
// browser opening the window, and the page written as PDF holding the table's texts.
#include "AuditRows.h"
#include "ActionAudit.h"
#include "FollowUpPainter.h"
#include "FollowUpStore.h"
#include "PdfText.h"
#include "ProcessStateGuards.h"
#include "QtPrinters.h"
#include "RecordingShell.h"
#include "ScriptedDialogs.h"
#include "TestDatabase.h"
#include "UBViewExmManager.h"
#include "UDataBasePolycyte.h"
#include "UfrmDataModule.h"
#include "UfrmExaminationManager.h"
#include "UfrmFollowUp.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Ana (patient 1, born 15/06/1950): OD 2600 (2019), 2500 (2020), 2300 (2022), 0 cells (2021), one without a
// date; OS 2800 (2020). Bruno (patient 2): one OD examination. Doctor Carlos Mendes.
const QStringList kSeed{
    QStringLiteral("insert into MEDICO (MED_NOME, MED_CRM) values ('Carlos Mendes', '1111')"),
    QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_CPF, PAC_NASCIMENTO) values (501, 'Ana Souza', "
                   "'11111111111', '1950-06-15')"),
    QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_CPF) values (502, 'Bruno Dias', '2222')"),
    QStringLiteral("insert into EXAME (EXM_MEDICO, EXM_PACIENTE, EXM_DATA, EXM_HORA, EXM_OLHO, EXM_DENSIDADE, "
                   "EXM_TOTALCELULAS, EXM_HEXAGONAIS, EXM_COEFVAR, EXM_PAQUIMETRIA, EXM_TOTALIMG) values "
                   "(1, 1, '2019-01-01', '10:00:00', 0, 2600, 200, 120, 0.31, 530, 3)"),
    QStringLiteral("insert into EXAME (EXM_MEDICO, EXM_PACIENTE, EXM_DATA, EXM_HORA, EXM_OLHO, EXM_DENSIDADE, "
                   "EXM_TOTALCELULAS, EXM_HEXAGONAIS, EXM_COEFVAR, EXM_PAQUIMETRIA, EXM_TOTALIMG) values "
                   "(1, 1, '2020-01-01', '10:00:00', 0, 2500, 190, 110, 0.33, 540, 2)"),
    QStringLiteral("insert into EXAME (EXM_MEDICO, EXM_PACIENTE, EXM_DATA, EXM_HORA, EXM_OLHO, EXM_DENSIDADE, "
                   "EXM_TOTALCELULAS, EXM_HEXAGONAIS, EXM_COEFVAR, EXM_PAQUIMETRIA, EXM_TOTALIMG) values "
                   "(1, 1, '2022-01-01', '10:00:00', 0, 2300, 180, 90, 0.36, 550, 4)"),
    QStringLiteral("insert into EXAME (EXM_MEDICO, EXM_PACIENTE, EXM_DATA, EXM_HORA, EXM_OLHO, EXM_DENSIDADE, "
                   "EXM_TOTALCELULAS) values (1, 1, '2021-01-01', '10:00:00', 0, 0, 0)"),
    QStringLiteral("insert into EXAME (EXM_MEDICO, EXM_PACIENTE, EXM_OLHO, EXM_DENSIDADE, EXM_TOTALCELULAS) "
                   "values (1, 1, 0, 2400, 150)"),
    QStringLiteral("insert into EXAME (EXM_MEDICO, EXM_PACIENTE, EXM_DATA, EXM_HORA, EXM_OLHO, EXM_DENSIDADE, "
                   "EXM_TOTALCELULAS, EXM_HEXAGONAIS, EXM_COEFVAR) values "
                   "(1, 1, '2020-03-01', '10:00:00', 1, 2800, 210, 130, 0.30)"),
    QStringLiteral("insert into EXAME (EXM_MEDICO, EXM_PACIENTE, EXM_DATA, EXM_HORA, EXM_OLHO, EXM_DENSIDADE, "
                   "EXM_TOTALCELULAS) values (1, 2, '2020-03-01', '10:00:00', 0, 2700, 200)"),
};

// Fixture for the follow-up tests. Start must run before anything else, because it builds the
// database and the connection that every other member works against. The members are destroyed in
// reverse order of declaration, so the connection goes before the database, and the
// scripted-dialog scope goes last.
class FollowUpWindowTest : public ::testing::Test {
protected:
    // The statements in `before` run ahead of the seed, so a test can drop the baseline table or
    // restamp the version before the patients and examinations exist. Connecting only after the
    // seed lets the connection's transaction see every seeded row. Tests that insert more rows
    // later connect again for the same reason.
    void Start(DatabaseCreator::TSchemaForm form = DatabaseCreator::TSchemaForm::Current,
               const QStringList& before = {})
    {
        FDatabase = std::make_unique<TTestDatabase>(form);
        if (!before.isEmpty())
            FDatabase->Execute(before);
        FDatabase->Execute(kSeed);
        FModule = FDatabase->Connect();
    }
    // Opens the window of the patient as the openers do.
    TfrmFollowUp* Open(std::int32_t patient)
    {
        // Open may return null, for patient 0 or when the opening cannot be audited, so the size
        // is set only on a window that was returned.
        TfrmFollowUp* window = TfrmFollowUp::Open(FShell, *FModule, patient);
        if (window)
            window->resize(1400, 900);
        return window;
    }
    // Collects the examination ids in the order of the eye's rows, so a comparison checks the
    // order the window chose as well as the contents.
    std::vector<std::int32_t> Ids(const TFollowUpEye& eye)
    {
        std::vector<std::int32_t> ids;
        for (const TFollowUpRow& row : eye.Rows)
            ids.push_back(row.ExamId);
        return ids;
    }

    TScriptedDialogsScope FDialogs;
    TRecordingShell FShell;
    std::unique_ptr<TTestDatabase> FDatabase;
    std::unique_ptr<TDataModule1> FModule;
};

// Covers reading columns, refusing unknown patients, and mapping eye values.
TEST_F(FollowUpWindowTest, TheStoreReadsEveryColumnOfThePatientsExaminationsAndNoOtherPatients)
{
    Start();
    // Patient 1 has six seeded examinations, five OD and one OS; Bruno's single examination must
    // not appear among them.
    std::vector<TExame> exams = FollowUpStore::LoadExaminations(*FModule, 1);
    ASSERT_EQ(exams.size(), 6u);
    // The store's order is not what is checked here, so the rows are sorted by id. That makes
    // exams[0] the 2019 examination (id 1) and exams[4] the one inserted without a date (id 5).
    std::sort(exams.begin(), exams.end(), [](const TExame& a, const TExame& b) { return a.ID < b.ID; });
    const TExame& first = exams[0];
    // The date is stored as 2019-01-01 and read back as dd/MM/yyyy text.
    EXPECT_EQ(first.Data, QStringLiteral("01/01/2019"));
    EXPECT_EQ(first.Hora, QStringLiteral("10:00:00"));
    EXPECT_EQ(first.Olho, 0);
    EXPECT_EQ(first.Figures.Density, 2600);
    EXPECT_EQ(first.Figures.CellCount, 200);
    EXPECT_EQ(first.Figures.Sides6, 120);
    EXPECT_DOUBLE_EQ(first.Figures.AreaCV, 0.31);
    EXPECT_EQ(first.PaqMed, 530);
    EXPECT_EQ(first.TotalIMG, 3);
    EXPECT_EQ(first.MedicoNome, QStringLiteral("Carlos Mendes"));
    EXPECT_EQ(exams[4].Data, QString()); // no date stored
    const auto patient = FollowUpStore::LoadPatient(*FModule, 1);
    ASSERT_TRUE(patient.has_value());
    EXPECT_EQ(patient->Nascimento, QDate(1950, 6, 15));
    // An unknown patient yields an empty optional and an empty list, not an error or a dialog.
    EXPECT_FALSE(FollowUpStore::LoadPatient(*FModule, 99).has_value());
    EXPECT_TRUE(FollowUpStore::LoadExaminations(*FModule, 99).empty());

    // A NULL precision column maps to an empty optional, not to 0.
    EXPECT_FALSE(first.PrecisaoDensidade.has_value());
    // The update runs on FModule's own connection, so the reload sees it without reconnecting.
    ExecuteStatement(*FModule, QStringLiteral("update EXAME set EXM_PRECISAODENS = 3.125 where EXM_ID = 1"));
    exams = FollowUpStore::LoadExaminations(*FModule, 1);
    const auto one = std::find_if(exams.begin(), exams.end(), [](const TExame& e) { return e.ID == 1; });
    ASSERT_NE(one, exams.end());
    EXPECT_EQ(one->PrecisaoDensidade, std::optional<double>(3.125));

    // A row without an eye, or with one the program never writes, belongs to neither eye.
    ExecuteStatement(*FModule, QStringLiteral("update EXAME set EXM_OLHO = null where EXM_ID = 1"));
    // 7 is neither 0 nor 1.
    ExecuteStatement(*FModule, QStringLiteral("update EXAME set EXM_OLHO = 7 where EXM_ID = 2"));
    exams = FollowUpStore::LoadExaminations(*FModule, 1);
    for (const TExame& exam : exams)
        EXPECT_EQ(exam.Olho, exam.ID <= 2 ? -1 : (exam.ID == 6 ? 1 : 0)) << exam.ID;
}

// SaveBaseline returns whether a row was written. The table below shows the examination must match
// the patient and eye, so id 2 (Ana, OD) is accepted only for patient 1 and eye 0.
TEST_F(FollowUpWindowTest, ABaselineIsStoredOnlyForAnExaminationOfThatPatientAndEye)
{
    Start();
    struct TCase {
        std::int32_t patient;
        int eye;
        std::int32_t exam;
        bool stored;
    } cases[] = {
        {1, 0, 2, true},    // Ana's OD examination
        {1, 1, 2, false},   // of the other eye
        {2, 0, 2, false},   // of another patient
        {1, 0, 999, false}, // not stored at all
        {1, 2, 2, false},   // no such eye
        {1, 1, 6, true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FollowUpStore::SaveBaseline(*FModule, c.patient, c.eye, c.exam), c.stored)
            << c.patient << " " << c.eye << " " << c.exam;
    // TBaselines is indexed by eye: [0] is OD and [1] is OS.
    const FollowUpStore::TBaselines stored = FollowUpStore::LoadBaselines(*FModule, 1);
    EXPECT_EQ(stored[0], std::optional<std::int32_t>(2));
    EXPECT_EQ(stored[1], std::optional<std::int32_t>(6));
    // Bruno's attempt with Ana's examination was refused, so he has no stored choice.
    EXPECT_FALSE(FollowUpStore::LoadBaselines(*FModule, 2)[0].has_value());
    // A second choice replaces the first.
    EXPECT_TRUE(FollowUpStore::SaveBaseline(*FModule, 1, 0, 3));
    EXPECT_EQ(FollowUpStore::LoadBaselines(*FModule, 1)[0], std::optional<std::int32_t>(3));
}

TEST_F(FollowUpWindowTest, TheWindowShowsEachEyeOldestFirstWithTheRateAndTheStates)
{
    // The comma separator set next is what turns -3.846 into the text "-3,8" below.
    TDecimalSeparatorScope separator;
    NumberFormat::SetDecimalSeparator(QLatin1Char(','));
    Start();
    TfrmFollowUp* window = Open(1);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Evolução do endotélio"));
    const TFollowUpEye& od = window->FollowUp().Eyes[0];
    // Oldest first: 2019 (id 1), 2020 (id 2), 2021 (id 4), 2022 (id 3), and last the examination
    // with no date (id 5).
    EXPECT_EQ(Ids(od), (std::vector<std::int32_t>{1, 2, 4, 3, 5}));
    auto* table = window->findChild<QTableWidget*>(QStringLiteral("dbgFollowUpOD"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 5);
    const auto cell = [&](int row, int column) { return table->item(row, column)->text(); };
    EXPECT_EQ(cell(0, 0), QStringLiteral("01/01/2019"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("68"));
    EXPECT_EQ(cell(0, 11), QStringLiteral("Referência"));
    // The change from the reference row, 2600, to 2500.
    EXPECT_EQ(cell(1, 4), QStringLiteral("-100"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("—")) << "stored without a precision";
    // The same change as a percentage: -100 / 2600 = -3.846%, shown with one decimal as -3,8.
    EXPECT_EQ(cell(1, 5), QStringLiteral("-3,8"));
    // Row 2 is the 2021 examination stored with 0 cells.
    EXPECT_EQ(cell(2, 11), QStringLiteral("Sem células contadas"));
    // Row 4 is the examination stored without a date.
    EXPECT_EQ(cell(4, 0), QStringLiteral("sem data"));
    EXPECT_EQ(cell(3, 10), QStringLiteral("Carlos Mendes"));
    EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("lblRateOD"))->text().startsWith(QStringLiteral("Taxa")));
    // OS has a single examination: no rate, and why.
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("lblRateOS"))->text(),
              QStringLiteral("Sem taxa: é preciso ao menos dois exames a partir da referência."));

    // Rows that cannot be the baseline are refused, and so is no row.
    FDialogs->Clear();
    // OD row 2 is the zero-cell examination, which cannot be the reference.
    window->SelectRow(0, 2);
    window->btnSetBaselineClick();
    EXPECT_TRUE(FDialogs->LastText().startsWith(QStringLiteral("Este exame não pode ser a referência")));
    // With nothing selected, the button asks for a selection instead of storing anything.
    window->findChild<QTableWidget*>(QStringLiteral("dbgFollowUpOD"))->clearSelection();
    window->btnSetBaselineClick();
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("Selecione na lista o exame que será a referência."));
    // Neither refusal wrote a baseline.
    EXPECT_FALSE(FollowUpStore::LoadBaselines(*FModule, 1)[0].has_value());
    window->close();
}

TEST_F(FollowUpWindowTest, TheChosenBaselineSurvivesAReopenOnANewConnection)
{
    Start();
    TfrmFollowUp* window = Open(1);
    ASSERT_NE(window, nullptr);
    int stored = 0;
    QObject::connect(window, &TfrmFollowUp::BaselineStored, [&stored] { ++stored; });
    // Choosing a row by clicking the real button also exercises the BaselineStored signal, which
    // must fire exactly once.
    window->SelectRow(0, 1); // 2020, 2500
    window->findChild<QPushButton*>(QStringLiteral("btnSetBaseline"))->click();
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(window->FollowUp().Eyes[0].BaselineRow, 1);
    EXPECT_TRUE(window->FollowUp().Eyes[0].BaselineChosen);
    // From 2020 on: 2500 and 2300 two years apart.
    EXPECT_NEAR(window->FollowUp().Eyes[0].Rate.CellsPerYear, -200.0 / (731 / 365.25), 1e-9);
    window->close();
    // The old connection is released before a new one is made, so the reopen proves the choice was
    // committed to the database and not just held in memory.
    FModule.reset();

    FModule = FDatabase->Connect();
    TfrmFollowUp* again = Open(1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->FollowUp().Eyes[0].BaselineRow, 1);
    EXPECT_TRUE(again->FollowUp().Eyes[0].BaselineChosen);
    // OS has no stored choice, so its reference falls on row 0 with BaselineChosen false.
    EXPECT_EQ(again->FollowUp().Eyes[1].BaselineRow, 0);
    EXPECT_FALSE(again->FollowUp().Eyes[1].BaselineChosen);
    again->close();
}

TEST_F(FollowUpWindowTest, AnOlderDatabaseIsUpgradedWhenTheFollowUpOpensAndThenUsed)
{
    // One case is the first schema form, which never had the baseline table. The other is a
    // current database with the table dropped and the stamp set back to 1.1.0.0.
    struct TCase {
        const char* what;
        DatabaseCreator::TSchemaForm form;
        QStringList before;
    } cases[] = {
        {"first form", DatabaseCreator::TSchemaForm::Legacy, {}},
        {"stamped 1.1.0.0",
         DatabaseCreator::TSchemaForm::Current,
         {QStringLiteral("drop table EVOLUCAO_REFERENCIA"),
          QStringLiteral("update DB_INFO set DB_VERSION = '1.1.0.0'")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.form, c.before);
        // Checks the engine's catalogue to confirm the table is really absent before the window
        // opens.
        EXPECT_TRUE(SelectRows(*FModule, QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = "
                                                        "'EVOLUCAO_REFERENCIA'"))
                        .isEmpty());
        // Without the table there is simply no stored choice.
        EXPECT_FALSE(FollowUpStore::LoadBaselines(*FModule, 1)[0].has_value());
        TfrmFollowUp* window = Open(1);
        ASSERT_NE(window, nullptr);
        // Opening the window upgraded the database to the current stamp.
        EXPECT_EQ(TBDPolycyte(*FModule).GetDatabaseVersion(), QStringLiteral("1.9.0.0"));
        // OD row 3 is the 2022 examination, id 3.
        window->SelectRow(0, 3);
        window->btnSetBaselineClick();
        // No dialog means the store accepted the baseline on the freshly created table.
        EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString();
        EXPECT_EQ(window->FollowUp().Eyes[0].BaselineRow, 3);
        window->close();
        FModule.reset();
        // A new connection reads the choice back, showing it was committed.
        FModule = FDatabase->Connect();
        EXPECT_EQ(FollowUpStore::LoadBaselines(*FModule, 1)[0], std::optional<std::int32_t>(3));
    }
}

TEST_F(FollowUpWindowTest, APatientWithoutExaminationsAndNoPatientShowAClearState)
{
    Start();
    // Carla is inserted after Start, so a new connection is needed to see her; she becomes patient
    // 3 and has no examinations.
    FDatabase->Execute({QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (503, 'Carla')")});
    FModule = FDatabase->Connect();
    TfrmFollowUp* window = Open(3);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("lblState"))->text(),
              QStringLiteral("Nenhum exame deste paciente foi encontrado."));
    EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("lblPatient"))->text().startsWith(QStringLiteral("Carla")));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("lblRateOD"))->text(),
              QStringLiteral("Nenhum exame do olho direito (OD)."));
    window->close();
    FDialogs->Clear();
    // Patient 0 opens nothing and asks the user to select a patient.
    EXPECT_EQ(Open(0), nullptr);
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("Selecione um Paciente"));
}

TEST_F(FollowUpWindowTest, TheLauncherAndTheBrowserOpenTheCurrentPatientsFollowUp)
{
    Start();
    IniSettings.reset();
    {
        TfrmExaminationManager launcher(*FModule, FShell);
        launcher.resize(1400, 900);
        launcher.show();
        auto* button = launcher.findChild<QToolButton*>(QStringLiteral("Btn_Exm_FollowUp"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QStringLiteral("Evolução do endotélio"));
        button->click();
        ASSERT_TRUE(FShell.IsFormOpen(TfrmFollowUp::kName));
        // The newest child recorded by the shell is the window the click just opened.
        auto* window = qobject_cast<TfrmFollowUp*>(FShell.FChildren.back().data());
        ASSERT_NE(window, nullptr);
        // The launcher passes its own selected patient to the follow-up.
        EXPECT_EQ(window->PatientID(), launcher.SelectedPatientID());
        window->close();
    }
    {
        TfrmViewExmManager browser(*FModule, FShell);
        browser.resize(1400, 900);
        browser.show();
        auto* item = browser.findChild<QAction*>(QStringLiteral("Men_Pop_Exm_Evolucao"));
        ASSERT_NE(item, nullptr);
        ASSERT_NE(browser.findChild<QToolButton*>(QStringLiteral("Btn_MVExm_Evolucao")), nullptr);
        item->trigger();
        ASSERT_TRUE(FShell.IsFormOpen(TfrmFollowUp::kName));
        auto* window = qobject_cast<TfrmFollowUp*>(FShell.FChildren.back().data());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->PatientID(), 1); // Ana comes first by name
        // A baseline stored there commits; the browser's lists are rebuilt and keep their rows.
        window->SelectRow(0, 1);
        window->btnSetBaselineClick();
        // The browser's patient and examination lists are re-queried after the commit and still
        // hold rows.
        EXPECT_GT(FModule->IBQPacList.Model()->rowCount(), 0);
        EXPECT_GT(FModule->IBQExmList.Model()->rowCount(), 0);
        window->close();
    }
}

TEST_F(FollowUpWindowTest, ThePdfHoldsTheTablesTextsOnAsManyPagesAsTheRowsNeed)
{
    TDecimalSeparatorScope separator;
    NumberFormat::SetDecimalSeparator(QLatin1Char(','));
    Start();
    // Enough further OS examinations of Ana to go past the first page: one a month from 2010 on.
    QStringList more;
    // Sixty monthly OS examinations, January 2010 through December 2014. Their densities fall by 5
    // each month, from 3000 down to 2705.
    for (int month = 0; month < 60; ++month)
        more << QStringLiteral("insert into EXAME (EXM_MEDICO, EXM_PACIENTE, EXM_DATA, EXM_HORA, EXM_OLHO, "
                               "EXM_DENSIDADE, EXM_TOTALCELULAS) values (1, 1, '%1', '08:00:00', 1, %2, 150)")
                    .arg(QDate(2010, 1, 1).addMonths(month).toString(Qt::ISODate))
                    .arg(3000 - month * 5);
    FDatabase->Execute(more);
    FModule = FDatabase->Connect(); // a transaction that sees them
    TfrmFollowUp* window = Open(1);
    ASSERT_NE(window, nullptr);
    QTemporaryDir folder;
    // The scripted dialog answers the folder prompt with the temporary folder.
    FDialogs->AnswerPath(folder.path());
    window->btnSavePdfClick();
    // The file name is built from the patient's name and today's date, so it matches only when the
    // save ran today.
    const QString path = folder.filePath(FollowUpFileName(QStringLiteral("Ana Souza"), QDate::currentDate()));
    ASSERT_TRUE(QFile::exists(path)) << FDialogs->LastText().toStdString();
    const QString text = PdfText(path);
    for (const char* expected :
         {"Ana Souza", "Prontuário : 501 - Dt. Nasc. : 15/06/1950", "Evolução do endotélio", "Olho direito (OD)",
          "Olho esquerdo (OS)", "01/01/2019", "2600", "-100", "-3,8", "Sem células contadas", "sem data", "Referência",
          "Carlos Mendes", "Taxa de variação da densidade"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    }
    // Every OS row reaches the paper, the last ones on a further page.
    for (int month = 0; month < 60; ++month) {
        const QString date = QDate(2010, 1, 1).addMonths(month).toString(QStringLiteral("dd/MM/yyyy"));
        EXPECT_TRUE(text.contains(date)) << date.toStdString();
    }
    // The extracted text must contain at least two form-feed characters, otherwise the failure
    // message reads "one page only".
    EXPECT_GE(text.count(QLatin1Char('\f')), 2) << "one page only";
    window->close();
}

TEST_F(FollowUpWindowTest, FitAndFinishTwoExaminationsOfADayReachThePaperWithTheirTimes)
{
    Start();
    // Two OS examinations share 02/05/2024 and differ only in their times. The PDF text must carry
    // 09:05 and 15:40 so that the two can be told apart.
    FDatabase->Execute({QStringLiteral("insert into EXAME (EXM_MEDICO, EXM_PACIENTE, EXM_DATA, EXM_HORA, EXM_OLHO, "
                                       "EXM_DENSIDADE, EXM_TOTALCELULAS) values (1, 1, '2024-05-02', '09:05:00', 1, "
                                       "2500, 150)"),
                        QStringLiteral("insert into EXAME (EXM_MEDICO, EXM_PACIENTE, EXM_DATA, EXM_HORA, EXM_OLHO, "
                                       "EXM_DENSIDADE, EXM_TOTALCELULAS) values (1, 1, '2024-05-02', '15:40:00', 1, "
                                       "2480, 150)")});
    FModule = FDatabase->Connect();
    TfrmFollowUp* window = Open(1);
    ASSERT_NE(window, nullptr);
    QTemporaryDir folder;
    FDialogs->AnswerPath(folder.path());
    window->btnSavePdfClick();
    const QString text = PdfText(folder.filePath(FollowUpFileName(QStringLiteral("Ana Souza"), QDate::currentDate())));
    for (const char* expected : {"02/05/2024", "09:05", "15:40"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();
    window->close();
}

} // namespace

namespace {

// The follow-up's opening, baseline choice, print and PDF in the audit trail, with the session's role.
class AuditFollowUp : public FollowUpWindowTest {
protected:
    // Each call returns the audit rows written since the previous call, which is why each
    // assertion below sees only the latest action. A row reads
    // action|table|key|patient|user|detail.
    QStringList NewRows() { return FNewRows(*FDatabase); }
    TNewAuditRows FNewRows;
};

TEST_F(AuditFollowUp, OpeningBaselinesPrintAndPdfAreRecordedForThePatient)
{
    Start();
    // The user is set before opening, so the opening itself is recorded under "dra".
    FModule->User = AuditAccount(TRole::Doctor, "dra");
    TfrmFollowUp* window = Open(1);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(NewRows(), QStringList{QStringLiteral("evolucao|PACIENTE|1|1|dra|")});

    // The first baseline chosen is created, the next one changes it; choosing it again records nothing.
    const auto exam = [&](int row) { return window->FollowUp().Eyes[0].Rows[static_cast<std::size_t>(row)].ExamId; };
    // first is the id of OD row 1 (2020), and second is the id of row 0 (2019).
    const int first = exam(1), second = exam(0);
    window->SelectRow(0, 1);
    window->btnSetBaselineClick();
    // A creation is keyed by the chosen examination. Its detail lists EVR_EXAME as [old, new], and
    // old is null because no baseline existed yet.
    EXPECT_EQ(NewRows(),
              QStringList{QStringLiteral("criar|EVOLUCAO_REFERENCIA|%1|1|dra|{\"EVR_EXAME\":[null,%1]}").arg(first)});
    window->SelectRow(0, 0);
    window->btnSetBaselineClick();
    // The change is keyed by the new examination, with [first, second] as old and new.
    EXPECT_EQ(
        NewRows(),
        QStringList{
            QStringLiteral("alterar|EVOLUCAO_REFERENCIA|%1|1|dra|{\"EVR_EXAME\":[%2,%1]}").arg(second).arg(first)});
    window->SelectRow(0, 0);
    window->btnSetBaselineClick();
    EXPECT_TRUE(NewRows().isEmpty());

    window->btnPrintClick();
    // The print command opens a preview, and closing it records an "imprimir" row.
    ASSERT_NE(window->PreviewDialog(), nullptr);
    window->PreviewDialog()->close();
    EXPECT_EQ(NewRows(), QStringList{QStringLiteral("imprimir|PACIENTE|1|1|dra|Evolução do endotélio")});
    QTemporaryDir folder;
    FDialogs->AnswerPath(folder.path());
    window->btnSavePdfClick();
    const QStringList pdf = QDir(folder.path()).entryList(QDir::Files);
    ASSERT_EQ(pdf.size(), 1) << FDialogs->LastText().toStdString();
    // The PDF row carries the full path of the one file written.
    EXPECT_EQ(NewRows(), QStringList{QStringLiteral("pdf|PACIENTE|1|1|dra|Evolução do endotélio: ") +
                                     QDir(folder.path()).filePath(pdf.front())});

    // An operator sees the follow-up but may neither print it nor write its PDF.
    FModule->User = AuditAccount(TRole::Operator, "op");
    // Both commands are refused with a single access-denied message, offer no choice, and write no
    // audit row.
    for (const auto& command : {std::function<void()>([&] { window->btnPrintClick(); }),
                                std::function<void()>([&] { window->btnSavePdfClick(); })}) {
        FDialogs->Clear();
        command();
        ASSERT_EQ(FDialogs->Shown().size(), 1);
        EXPECT_EQ(FDialogs->LastText(), EAccessDenied(TRight::Report, TRole::Operator).Message());
        EXPECT_TRUE(FDialogs->Choices().isEmpty());
    }
    EXPECT_TRUE(NewRows().isEmpty());
    window->close();
}

TEST_F(AuditFollowUp, ABaselineOrAnOpeningTheTrailCannotRecordIsRefused)
{
    Start();
    TfrmFollowUp* window = Open(1);
    ASSERT_NE(window, nullptr);
    // From here on, every insert into AUDITORIA raises an exception. The window was opened before
    // the trigger existed, so its opening was recorded.
    FDatabase->Execute({QStringLiteral("create exception AUDIT_TEST_REFUSED 'a trilha recusou o registro'"),
                        QStringLiteral("create trigger AUDIT_TEST_REFUSE for AUDITORIA before insert as begin "
                                       "exception AUDIT_TEST_REFUSED; end")});
    // The baseline is stored with its row, or not at all.
    FDialogs->Clear();
    window->SelectRow(0, 1);
    window->btnSetBaselineClick();
    EXPECT_TRUE(FDialogs->LastText().startsWith(QStringLiteral(
        "Nada foi gravado: não foi possível registrar a referência da evolução na trilha de auditoria.")))
        << FDialogs->LastText().toStdString();
    // The window does not mark the row as chosen when the audit row fails.
    EXPECT_FALSE(window->FollowUp().Eyes[0].BaselineChosen);
    // Committing and then reading shows the baseline write was undone together with its audit row,
    // not left pending.
    FModule->Commit();
    EXPECT_FALSE(FollowUpStore::LoadBaselines(*FModule, 1)[0].has_value());
    window->close();

    // Opening again fails because the opening cannot be recorded in the trail, so no window is
    // returned.
    EXPECT_EQ(Open(1), nullptr);
    EXPECT_TRUE(FDialogs->LastText().startsWith(QStringLiteral(
        "O comando \"Evolução do endotélio\" não foi executado: não foi possível registrá-lo na trilha de auditoria")))
        << FDialogs->LastText().toStdString();
}

} // namespace
