// The new-examination launcher on a real database under the offscreen platform: the doctor table, the patient
// and examination lists, the checks of "Novo Exame" in their order, the window it opens and the closing refusal
// while that window is open, and the review of a stored examination.
#include "RecordWindowTest.h"

#include "AnalysisDriver.h"
#include "AnalysisOverlay.h"
#include "ArchiveTestSupport.h"
#include "ExamLink.h"
#include "ExaminationStore.h"
#include "ExaminationWindows.h"
#include "GreyFrames.h"
#include "ListGrid.h"
#include "OrthancServer.h"
#include "ProgramFolder.h"
#include "ScriptedVideoSource.h"
#include "UBCom.h"
#include "UBIniSettings.h"
#include "UfrmExaminationManager.h"
#include "VideoSourceFactory.h"
#include "WaitUntil.h"
#include "WorklistOrders.h"
#include "WorklistWindow.h"

#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTableWidget>
#include <QToolButton>

namespace {

// The examination windows of these tests run on scripted cameras and without an instrument.
class TExaminationWindowScopes {
public:
    // While this object lives, every camera role gets a scripted video source. Opening the
    // instrument link throws, so examination windows start without an instrument.
    TExaminationWindowScopes()
        : FCameras([](TCameraRole) { return std::make_unique<TScriptedVideoSource>(); }),
          FLink([]() -> std::unique_ptr<TSerial> { throw std::runtime_error("sem aparelho"); })
    {
    }

private:
    // Held as members, so each replacement lasts exactly as long as the enclosing scopes object.
    TVideoSourceMakerScope FCameras;
    TExamLinkMakerScope FLink;
};

// The two names straddle the length at which the patient label starts abbreviating: 35 characters
// stay whole, 41 are shortened.
const QString kLongName = QStringLiteral("Maria Aparecida Conceição da Silva Santos"); // 41 characters
const QString kName35 = QStringLiteral("Josefina Albuquerque de Vasconcelos");       // 35 characters

// Fixture for the launcher. Open seeds the clinic, writes the settings file, and builds the
// window. Every test calls it first, so the grid pointers and IniSettings are null until then.
class ExaminationManagerTest : public TRecordWindowTest {
protected:
    void TearDown() override
    {
        // The windows a test opened go before the data module they work on (an examination window's start-up
        // would otherwise run in the next test, on a module that is gone).
        for (const QPointer<QWidget>& child : FShell.FChildren)
            delete child.data();
        // IniSettings is read through a global beyond this fixture. It is dropped after the window
        // so the next test builds one from its own database.
        FWindow.reset();
        IniSettings.reset();
    }

    // Doctors 1 and 2 active, 3 inactive; Ana with two examinations, Bruno with none, two long names, and an
    // inactive patient.
    static QStringList Clinic()
    {
        // Ana (record 1, born 1980-06-15) has examination 1 by Carlos on 2020-06-14 with diagnosis
        // 'primeiro', and examination 2 by Beatriz on 2021-01-02. Inactive doctor 3 and patient 5
        // must never be listed.
        return {QStringLiteral("insert into MEDICO (MED_NOME, MED_CRM) values ('Carlos Mendes', '1111')"),
                QStringLiteral("insert into MEDICO (MED_NOME, MED_CRM) values ('Beatriz Lima', '2222')"),
                QStringLiteral("insert into MEDICO (MED_NOME, MED_CRM, MED_STATUS) values ('Inativo', '3333', 0)"),
                QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_NASCIMENTO, PAC_OBSERVACOES) "
                               "values (1, 'Ana Souza', '1980-06-15', 'alergia')"),
                QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (2, 'Bruno Dias')"),
                QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (3, '%1')").arg(kName35),
                QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (4, '%1')").arg(kLongName),
                QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_STATUS) values (5, 'Ze Inativo', 0)"),
                QStringLiteral("insert into EXAME (EXM_MEDICO, EXM_PACIENTE, EXM_DATA, EXM_HORA, EXM_OLHO, "
                               "EXM_MORPHOINFO, EXM_MEGATINFO, EXM_DIAGNOSTICO) values (1, 1, '2020-06-14', "
                               "'10:00:00', 0, '1;2;3;4;5', '1;2;3;4;5;6;7', 'primeiro')"),
                QStringLiteral("insert into EXAME (EXM_MEDICO, EXM_PACIENTE, EXM_DATA, EXM_HORA, EXM_OLHO) values "
                               "(2, 1, '2021-01-02', '11:00:00', 1)")};
    }

    void Open(const QStringList& seed = Clinic())
    {
        Seed(seed);
        // The settings are built before the window, which reads them; UseWorklist later writes
        // into this same object.
        IniSettings = std::make_unique<TBIniSettings>(FDatabase->WriteSettingsFile());
        FWindow = std::make_unique<TfrmExaminationManager>(*FModule, FShell);
        FWindow->resize(1400, 900);
        FWindow->show();
        FPatients = Find<TListGrid>(FWindow.get(), "dbgPatients");
        FExams = Find<TListGrid>(FWindow.get(), "dbgExaminations");
    }
    QString Label(const char* name) { return Find<QLabel>(FWindow.get(), name)->text(); }
    QToolButton* Button(const char* name) { return Find<QToolButton>(FWindow.get(), name); }
    QComboBox* Doctors() { return Find<QComboBox>(FWindow.get(), "Cbb_Exm_SelDoc"); }
    // The label checks follow the setText at once, so the filter must apply on the text change
    // alone.
    void Search(const QString& text) { Find<QLineEdit>(FWindow.get(), "Edt_ExmPatFilter")->setText(text); }
    // Collects the texts of information dialogs only, in the order shown, leaving errors and
    // questions out.
    QStringList Informations()
    {
        QStringList texts;
        for (const auto& shown : FDialogs->Shown())
            if (shown.kind == TScriptedDialogs::TKind::Information)
                texts << shown.text;
        return texts;
    }
    // Makes the patient of that name current as a click would.
    void ChoosePatient(const QString& name)
    {
        // Searches only the rows the grid currently shows, so a patient hidden by the filter is
        // not found.
        for (int row = 0; row < FPatients->RowCount(); ++row) {
            if (FPatients->Value(row, QStringLiteral("PAC_NOME")).toString() == name) {
                ClickRow(FPatients, row, FPatients->GridModel()->ColumnIndex(QStringLiteral("PAC_NOME")));
                return;
            }
        }
        // A non-fatal failure: the test goes on, with the previous patient still current.
        ADD_FAILURE() << "no patient " << name.toStdString();
    }

    // Like Informations, but for error dialogs.
    QStringList Errors()
    {
        QStringList texts;
        for (const auto& shown : FDialogs->Shown())
            if (shown.kind == TScriptedDialogs::TKind::Error)
                texts << shown.text;
        return texts;
    }
    // [WORKLIST] pointing at that port, Orthanc's AE title unless told.
    static void UseWorklist(int port, const QString& calledAE = QLatin1String(TOrthanc::kAeTitle))
    {
        // static because it only touches the global IniSettings, so it works for any test after
        // Open.
        TWorklistSettings worklist;
        worklist.host = QStringLiteral("127.0.0.1");
        worklist.port = port;
        worklist.calledAE = calledAE;
        worklist.timeout = 10;
        IniSettings->SetWorklist(worklist);
    }
    // An order of the worklist scheduled today on this station.
    static TWorklistOrder TodaysOrder(const QString& patientId, const QString& personName, const QString& accession)
    {
        // The study UID ends in the patient id, so for "7001" it becomes "….7001.7001", the value
        // the archive test expects.
        TWorklistOrder order;
        order.patientId = patientId;
        order.name = personName;
        order.accession = accession;
        order.studyUid = QStringLiteral("1.2.826.0.1.3680043.9.7001.") + patientId;
        // Dated today in DICOM date form, so it matches a worklist query for today's orders.
        order.date = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        return order;
    }

    // Declared before the window, so it is destroyed after it: the camera and link makers stay
    // replaced for as long as any examination window can use them.
    TExaminationWindowScopes FScopes;
    std::unique_ptr<TfrmExaminationManager> FWindow;
    TListGrid* FPatients = nullptr;
    TListGrid* FExams = nullptr;
};

// At open, the doctor combo holds only the two active doctors, with Carlos current, and the
// patient list holds the four active patients, with Ana current and her two examinations listed.
TEST_F(ExaminationManagerTest, OpensWithTheFirstActiveDoctorAndTheActivePatients)
{
    Open();
    EXPECT_EQ(FWindow->windowTitle(), QStringLiteral("Controle de Exames"));
    ASSERT_EQ(Doctors()->count(), 2);
    EXPECT_EQ(Doctors()->itemText(0), QStringLiteral("Carlos Mendes"));
    EXPECT_EQ(FWindow->SelectedDoctorID(), 1);
    EXPECT_EQ(Label("Lbl_CRM"), QStringLiteral("CRM : 1111"));
    // Five patients are seeded; "Ze Inativo" has status 0 and is left out.
    EXPECT_EQ(Label("lbl_exm_listpat"), QStringLiteral("4 Pacientes"));
    EXPECT_EQ(FWindow->SelectedPatientID(), 1);
    EXPECT_EQ(Label("Lbl_PAC_Nome"), QStringLiteral("Ana Souza"));
    EXPECT_EQ(Find<QPlainTextEdit>(FWindow.get(), "Mem_PAC_Observacoes")->toPlainText(), QStringLiteral("alergia"));
    EXPECT_EQ(Label("lbl_ExmListExm"), QStringLiteral("2 Exames"));
    // Beatriz's examination from 2021-01-02 comes before Carlos's from 2020-06-14.
    EXPECT_EQ(FExams->Value(0, QStringLiteral("EXM_MED_NOME")).toString(), QStringLiteral("Beatriz Lima"))
        << "newest first";
    // The view button is enabled because Ana's list has a current examination row.
    EXPECT_TRUE(Button("Btn_Exm_View")->isEnabled());

    // Another doctor: its CRM, and still every patient.
    Doctors()->setCurrentIndex(1);
    // Changing the doctor updates the CRM label but does not filter the patient list.
    EXPECT_EQ(FWindow->SelectedDoctorID(), 2);
    EXPECT_EQ(Label("Lbl_CRM"), QStringLiteral("CRM : 2222"));
    EXPECT_EQ(Label("lbl_exm_listpat"), QStringLiteral("4 Pacientes"));

    // Names ignore accents and case; one patient is "1 Paciente".
    Search(QStringLiteral("CONCEICAO"));
    // "CONCEICAO" matches only the long name's "Conceição".
    EXPECT_EQ(Label("lbl_exm_listpat"), QStringLiteral("1 Paciente"));
    EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString();
}

// A 35-character name is shown whole. The 41-character one keeps the first and last names, reduces
// the middle names to initials and keeps "da": "Maria A. C. da S. Santos".
TEST_F(ExaminationManagerTest, LongNamesAreShortenedFrom36Characters)
{
    Open();
    ChoosePatient(kName35);
    EXPECT_EQ(Label("Lbl_PAC_Nome"), kName35);
    ChoosePatient(kLongName);
    EXPECT_EQ(Label("Lbl_PAC_Nome"), QStringLiteral("Maria A. C. da S. Santos"));
}

// With no patient found, the selected id is 0, the examination list is empty and the view button
// is disabled. Calling the handlers directly only asks for a patient or does nothing.
TEST_F(ExaminationManagerTest, ASearchThatFindsNobodyLeavesNothingToStartOrView)
{
    Open();
    Search(QStringLiteral("ninguem"));
    // Zero takes the singular "Paciente".
    EXPECT_EQ(Label("lbl_exm_listpat"), QStringLiteral("0 Paciente"));
    EXPECT_EQ(Label("lbl_ExmListExm"), QStringLiteral("Nenhum Exame"));
    EXPECT_TRUE(Label("Lbl_PAC_Nome").isEmpty());
    EXPECT_FALSE(Button("Btn_Exm_View")->isEnabled());
    EXPECT_EQ(FWindow->SelectedPatientID(), 0);
    FWindow->spb_doc_StartExaminationClick();
    EXPECT_EQ(Informations(), QStringList{QStringLiteral("Selecione um Paciente")});
    FWindow->dbgExaminationsDblClick();
    // A double-click with no examination row opens no child window.
    EXPECT_EQ(FShell.FChildren.size(), 0);
}

// The start checks run in a fixed order: an open examination window first, then the doctor, then
// the patient.
TEST_F(ExaminationManagerTest, NovoExameChecksTheOpenWindowThenTheDoctorThenThePatient)
{
    // No active doctor and nobody found: the doctor is named first.
    Open({QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (1, 'Ana Souza')")});
    EXPECT_EQ(Doctors()->count(), 0);
    // With no active doctor the CRM label keeps only its prefix.
    EXPECT_EQ(Label("Lbl_CRM"), QStringLiteral("CRM : "));
    Search(QStringLiteral("ninguem"));
    // FDisabled counts the shell's menu locks. The start locks the menu even though it stops at
    // the doctor check.
    const int disabledBefore = FShell.FDisabled;
    FWindow->spb_doc_StartExaminationClick();
    EXPECT_EQ(Informations(), QStringList{QStringLiteral("Selecione um Médico Responsável")});
    EXPECT_EQ(FShell.FDisabled, disabledBefore + 1) << "the menu is locked even when the start stops";

    // An examination window open: that comes before everything else.
    auto* other = new QWidget;
    other->setObjectName(kExaminationWindowName);
    FShell.AddChildWindow(other);
    FDialogs->Clear();
    FWindow->spb_doc_StartExaminationClick();
    // Still no doctor, yet the open window is what gets reported.
    EXPECT_EQ(Informations(), QStringList{QStringLiteral("A tela de novo exame já está ativa")});
    // Only hidden here; TearDown deletes every child the shell holds.
    other->close();
}

// Start opens an examination window with the chosen doctor and patient and the shell's mirror
// flags. A second start and closing the launcher are refused until that window has closed.
TEST_F(ExaminationManagerTest, NovoExameOpensTheExaminationWindowAndTheLauncherCannotCloseBehindIt)
{
    Open();
    FShell.FAuxFlipHorizontal = true;
    FShell.FMainFlipHorizontal = true;
    ChoosePatient(QStringLiteral("Bruno Dias"));
    Doctors()->setCurrentIndex(1);
    QTest::mouseClick(Button("spb_doc_StartExamination"), Qt::LeftButton);
    TfrmExamination* exam = FWindow->ExaminationWindow();
    ASSERT_NE(exam, nullptr);
    // The window's start-up does not finish within the click, so the test waits for Started before
    // reading its session.
    ASSERT_TRUE(WaitUntil([&] { return exam->Started(); }));
    const TExamInputs& inputs = exam->Session().Inputs();
    EXPECT_EQ(inputs.DoctorId, 2);
    EXPECT_EQ(inputs.DoctorName, QStringLiteral("Beatriz Lima"));
    EXPECT_EQ(inputs.DoctorCRM, QStringLiteral("2222"));
    EXPECT_EQ(inputs.PatientId, 2);
    EXPECT_TRUE(inputs.AuxMirrorLeftRight);
    EXPECT_FALSE(inputs.AuxMirrorTopBottom);
    EXPECT_TRUE(inputs.MainMirrorLeftRight);
    // ReviewId 0 marks a new examination rather than a review.
    EXPECT_EQ(inputs.ReviewId, 0);

    // A second start is refused, and so is closing the launcher.
    FDialogs->Clear();
    // Return on the patient grid is a second start, refused because the examination window is
    // open.
    FWindow->dbgPatientsKeyUp(Qt::Key_Return);
    const int enabledBefore = FShell.FEnabled;
    EXPECT_FALSE(FWindow->close());
    EXPECT_TRUE(FWindow->isVisible() || FWindow->isMinimized());
    // The refused close re-enables the shell once, counted by FEnabled.
    EXPECT_EQ(FShell.FEnabled, enabledBefore + 1);
    const QStringList informations = Informations();
    EXPECT_TRUE(informations.contains(QStringLiteral("A tela de novo exame já está ativa")));
    EXPECT_TRUE(informations.contains(QStringLiteral("Não é possível fechar esta tela com a tela de exame em execução")));

    exam->close();
    ASSERT_TRUE(WaitUntil([&] { return !FShell.IsFormOpen(kExaminationWindowName); }));
    // Once the examination window is gone, the launcher closes.
    EXPECT_TRUE(FWindow->close());
}

// The view button follows the examination list's current row: disabled for Bruno, who has none,
// and enabled for Ana without a click. Return on the list opens the chosen examination for review.
TEST_F(ExaminationManagerTest, FitAndFinishVisualizarExameFollowsTheCurrentExaminationRowAndOpensTheReview)
{
    Open();
    ChoosePatient(QStringLiteral("Bruno Dias"));
    EXPECT_EQ(Label("lbl_ExmListExm"), QStringLiteral("Nenhum Exame"));
    EXPECT_FALSE(Button("Btn_Exm_View")->isEnabled());
    ChoosePatient(QStringLiteral("Ana Souza"));
    EXPECT_TRUE(Button("Btn_Exm_View")->isEnabled()) << "the current row is an examination: no click needed";
    ChoosePatient(QStringLiteral("Bruno Dias"));
    EXPECT_FALSE(Button("Btn_Exm_View")->isEnabled());
    ChoosePatient(QStringLiteral("Ana Souza"));

    // Row 1 is the older examination, id 1 by Carlos, since the list is newest first.
    ClickRow(FExams, 1, FExams->GridModel()->ColumnIndex(QStringLiteral("EXM_DATA")));
    ASSERT_TRUE(Button("Btn_Exm_View")->isEnabled());
    QTest::keyClick(FExams, Qt::Key_Return);
    TfrmExamination* review = FWindow->ExaminationWindow();
    ASSERT_NE(review, nullptr);
    const TExamInputs& inputs = review->Session().Inputs();
    EXPECT_EQ(inputs.ReviewId, 1);
    EXPECT_EQ(inputs.DoctorName, QStringLiteral("Carlos Mendes"));
    EXPECT_EQ(inputs.PatientId, 1);
    EXPECT_TRUE(inputs.AuxMirrorLeftRight && inputs.AuxMirrorTopBottom && inputs.MainMirrorLeftRight);
    // The launcher holds the loaded examination, whose diagnosis is the seeded 'primeiro'.
    EXPECT_EQ(FWindow->Exam().Diagnostico, QStringLiteral("primeiro"));
    ASSERT_TRUE(WaitUntil([&] { return review->Started(); }));
    // Born 1980-06-15 and examined 2020-06-14, one day before turning 40, so the age is 39.
    EXPECT_EQ(review->Session().Exam().Idade, 39);
    review->close();
}

// Enter that closes a message box over the patient grid is released on the grid: that release is no Enter of
// the grid's, so it does not start "Novo Exame" again (which would show the box again, in a loop).
TEST_F(ExaminationManagerTest, FitAndFinishOnlyAnEnterPressedOnThePatientGridStartsTheExamination)
{
    // A lone release of Return on the grid must neither start anything nor show a dialog. A full
    // press and release must do one or the other.
    Open();
    ChoosePatient(QStringLiteral("Ana Souza"));
    auto* patients = FWindow->findChild<TListGrid*>(QStringLiteral("dbgPatients"));
    ASSERT_NE(patients, nullptr);
    FDialogs->Clear();
    QTest::keyRelease(patients, Qt::Key_Return);
    EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString();
    EXPECT_EQ(FWindow->ExaminationWindow(), nullptr);
    QTest::keyClick(patients, Qt::Key_Return);
    // Either outcome counts: the window opens, or a dialog is shown.
    EXPECT_TRUE(FWindow->ExaminationWindow() != nullptr || !FDialogs->Shown().isEmpty())
        << "a whole Enter on the grid starts it";
}

// LoadForReview returns false for an id with no stored row, tells the user, and opens no child
// window.
TEST_F(ExaminationManagerTest, AnExaminationIdNotStoredIsSaidAndNothingOpens)
{
    Open();
    TExame exam;
    EXPECT_FALSE(ExaminationWindows::LoadForReview(*FModule, 999, exam));
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("O exame 999 não foi encontrado no banco de dados."));
    EXPECT_EQ(FShell.FChildren.size(), 0);
}

// The combo lists every active doctor, with no cap near a hundred.
TEST_F(ExaminationManagerTest, EveryActiveDoctorIsListedBeyondAHundredAndOne)
{
    QStringList seed = Clinic();
    for (int i = 0; i < 110; ++i)
        seed << QStringLiteral("insert into MEDICO (MED_NOME, MED_CRM) values ('Medico %1', 'C%1')").arg(i);
    Open(seed);
    // The two active clinic doctors plus the 110 added ones make 112.
    ASSERT_EQ(Doctors()->count(), 112);
    Doctors()->setCurrentIndex(111);
    // Index 111 is the last added doctor, "Medico 109". After the three clinic doctors it is the
    // 113th insert, so its id is 113 and its CRM "C109".
    EXPECT_EQ(FWindow->SelectedDoctorID(), 113);
    EXPECT_EQ(Label("Lbl_CRM"), QStringLiteral("CRM : C109"));
}

// Orthanc serves two orders. One carries record number 2, which belongs to Bruno Dias under
// another name, so starting it asks a question. The other is new: its patient is registered and
// its examination starts with the order's accession number and study.
TEST_F(ExaminationManagerTest, WorklistChoiceStartsAnExaminationCarryingTheOrder)
{
    TOrthanc orthanc;
    ASSERT_TRUE(orthanc.Started()) << orthanc.Log().toStdString();
    ASSERT_TRUE(AddOrder(
        orthanc, QStringLiteral("novo"),
        TodaysOrder(QStringLiteral("7001"), QStringLiteral("Conceição^José da"), QStringLiteral("AC2026001"))));
    ASSERT_TRUE(AddOrder(orthanc, QStringLiteral("outro-nome"),
                         TodaysOrder(QStringLiteral("2"), QStringLiteral("Ferreira^Bruno"), QStringLiteral("AC2"))));
    Open();
    UseWorklist(orthanc.DicomPort());
    Doctors()->setCurrentIndex(1);
    QTest::mouseClick(Button("Btn_Exm_Worklist"), Qt::LeftButton);
    TfrmWorklist* worklist = FWindow->WorklistWindow();
    ASSERT_NE(worklist, nullptr) << FDialogs->LastText().toStdString();
    auto* table = worklist->findChild<QTableWidget*>(QStringLiteral("tblWorklist"));
    ASSERT_NE(table, nullptr);
    // Both orders are listed, so neither is dropped by the date filter.
    EXPECT_EQ(table->rowCount(), 2);

    // Record number 2 is Bruno Dias in the register: asked, and nothing starts on No (nor is he renamed).
    worklist->findChild<QLineEdit*>(QStringLiteral("Edt_WorklistFilter"))->setText(QStringLiteral("ferreira"));
    // The filter matches the family name, leaving one row.
    ASSERT_EQ(table->rowCount(), 1);
    worklist->Btn_WorklistStartClick();
    ASSERT_FALSE(FDialogs->Shown().isEmpty());
    // The answer given to that question leaves nothing started, as the next checks show.
    EXPECT_EQ(FDialogs->Shown().back().kind, TScriptedDialogs::TKind::Question);
    EXPECT_TRUE(FDialogs->LastText().contains(QStringLiteral("pertence a \"Bruno Dias\"")))
        << FDialogs->LastText().toStdString();
    EXPECT_EQ(FWindow->ExaminationWindow(), nullptr);
    // Bruno's stored name is untouched by the order's "Ferreira^Bruno".
    EXPECT_EQ(
        SelectRows(*FDatabase->Connect(), QStringLiteral("select PAC_NOME from PACIENTE where PAC_PRONTUARIO = 2")),
        QStringList{QStringLiteral("Bruno Dias")});

    // The new patient: registered, and the examination of the order started for the chosen doctor.
    FDialogs->Clear();
    worklist->findChild<QLineEdit*>(QStringLiteral("Edt_WorklistFilter"))->setText(QStringLiteral("conceicao"));
    ASSERT_EQ(table->rowCount(), 1);
    // The DICOM name "Conceição^José da" is shown as given names then family name.
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("José da Conceição"));
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("7001"));
    worklist->Btn_WorklistStartClick();
    TfrmExamination* exam = FWindow->ExaminationWindow();
    ASSERT_NE(exam, nullptr) << FDialogs->LastText().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return exam->Started(); }));
    const QStringList registered = SelectRows(
        *FDatabase->Connect(), QStringLiteral("select PAC_ID, PAC_NOME from PACIENTE where PAC_PRONTUARIO = 7001"));
    ASSERT_EQ(registered.size(), 1);
    // SelectRows returns each row as its columns joined by '|'. Section 0 is PAC_ID and section 1
    // is PAC_NOME.
    EXPECT_EQ(registered.front().section(QLatin1Char('|'), 1), QStringLiteral("José da Conceição"));
    EXPECT_EQ(exam->Session().Inputs().PatientId, registered.front().section(QLatin1Char('|'), 0, 0).toInt());
    EXPECT_EQ(exam->Session().Inputs().DoctorId, 2);
    EXPECT_EQ(exam->Session().Inputs().ReviewId, 0);
    const TExame& record = exam->Session().Exam();
    // ID -1 marks an examination not yet saved.
    EXPECT_EQ(record.ID, -1) << "a new examination";
    EXPECT_EQ(record.Acesso, QStringLiteral("AC2026001"));
    // "RP-77" is not among the fields TodaysOrder sets.
    EXPECT_EQ(record.ProcedimentoID, QStringLiteral("RP-77"));
    // TodaysOrder's UID for patient "7001".
    EXPECT_EQ(record.EstudoUID, QStringLiteral("1.2.826.0.1.3680043.9.7001.7001"));
    EXPECT_TRUE(WaitUntil([&] { return FWindow->WorklistWindow() == nullptr; })) << "the list closes once chosen";
    // The start raised no error that mentions the patient.
    EXPECT_TRUE(Errors().filter(QStringLiteral("paciente")).isEmpty()) << Errors().join(QLatin1Char(' ')).toStdString();

    // With the examination window open the worklist is not asked again.
    QTest::mouseClick(Button("Btn_Exm_Worklist"), Qt::LeftButton);
    // With the examination open, the worklist button stops at the open-window check, like Novo
    // Exame.
    EXPECT_EQ(Informations(), QStringList{QStringLiteral("A tela de novo exame já está ativa")});
    exam->close();
    ASSERT_TRUE(WaitUntil([&] { return !FShell.IsFormOpen(kExaminationWindowName); }));
}

// The worklist failures are each reported once: not configured, nothing listening, and a refused
// AE title. After them the launcher still starts an examination.
TEST_F(ExaminationManagerTest, WorklistThatCannotAnswerIsToldAndTheLauncherWorksOn)
{
    TOrthanc orthanc;
    ASSERT_TRUE(orthanc.Started()) << orthanc.Log().toStdString();
    Open();

    // Not configured: how to configure it, and no question to the network.
    QTest::mouseClick(Button("Btn_Exm_Worklist"), Qt::LeftButton);
    // With no [WORKLIST] settings written, the single message tells how to configure it.
    ASSERT_EQ(Informations().size(), 1);
    EXPECT_TRUE(Informations().front().contains(QStringLiteral("[WORKLIST]"))) << Informations().front().toStdString();

    const struct {
        const char* what;
        int port;
        QString calledAE;
        const char* says;
    } cases[] = {
        {"down", FreeLoopbackPort(), QStringLiteral("ORTHANC"), "Não foi possível conectar à lista de trabalho"},
        {"refusing", orthanc.DicomPort(), QStringLiteral("AGENDA"), "recusou a conexão"},
    };
    // Each case writes new worklist settings, expects exactly one error containing its phrase, and
    // expects no worklist window.
    for (const auto& c : cases) {
        FDialogs->Clear();
        UseWorklist(c.port, c.calledAE);
        QTest::mouseClick(Button("Btn_Exm_Worklist"), Qt::LeftButton);
        const QStringList errors = Errors();
        ASSERT_EQ(errors.size(), 1) << c.what;
        EXPECT_TRUE(errors.front().contains(QString::fromUtf8(c.says)))
            << c.what << ": " << errors.front().toStdString();
        EXPECT_EQ(FWindow->WorklistWindow(), nullptr) << c.what;
    }

    // The launcher goes on as before.
    FDialogs->Clear();
    // After the failures an ordinary start still works.
    ChoosePatient(QStringLiteral("Bruno Dias"));
    FWindow->spb_doc_StartExaminationClick();
    TfrmExamination* exam = FWindow->ExaminationWindow();
    ASSERT_NE(exam, nullptr) << FDialogs->LastText().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return exam->Started(); }));
    exam->close();
    ASSERT_TRUE(WaitUntil([&] { return !FShell.IsFormOpen(kExaminationWindowName); }));
}

// "Novo Exame" after a review once handed the reviewed examination to the new one, order included: the new
// examination would have been filed under another examination's accession number and study.
TEST_F(ExaminationManagerTest, WorklistOrderOfAReviewedExaminationIsNotCarriedIntoANewOne)
{
    // Examination 1 gets an accession number, procedure and study. Reviewing it and then starting
    // a new examination must leave all three empty in the new one.
    QStringList seed = Clinic();
    seed << QStringLiteral("update EXAME set EXM_ACESSO = 'AC-ANTIGO', EXM_PROCEDIMENTO = 'RP-1', EXM_ESTUDOUID = "
                           "'1.2.3' where EXM_ID = 1");
    Open(seed);
    ChoosePatient(QStringLiteral("Ana Souza"));
    // Row 1 is examination 1, the older one, which carries the order.
    ClickRow(FExams, 1, FExams->GridModel()->ColumnIndex(QStringLiteral("EXM_DATA")));
    FWindow->SpeedButton2Click();
    TfrmExamination* review = FWindow->ExaminationWindow();
    ASSERT_NE(review, nullptr);
    // The review did load the order, so the empty fields checked below come from the new start and
    // not from missing data.
    ASSERT_EQ(FWindow->Exam().Acesso, QStringLiteral("AC-ANTIGO"));
    ASSERT_TRUE(WaitUntil([&] { return review->Started(); }));
    review->close();
    ASSERT_TRUE(WaitUntil([&] { return !FShell.IsFormOpen(kExaminationWindowName); }));

    FWindow->spb_doc_StartExaminationClick();
    TfrmExamination* exam = FWindow->ExaminationWindow();
    ASSERT_NE(exam, nullptr) << FDialogs->LastText().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return exam->Started(); }));
    EXPECT_EQ(exam->Session().Exam().Acesso, QString());
    EXPECT_EQ(exam->Session().Exam().ProcedimentoID, QString());
    EXPECT_EQ(exam->Session().Exam().EstudoUID, QString());
    exam->close();
    ASSERT_TRUE(WaitUntil([&] { return !FShell.IsFormOpen(kExaminationWindowName); }));
}

} // namespace

namespace {

// From the hospital's order to its archive: the examination started from the worklist is analysed, saved and sent
// twice, and the archive holds one patient (the order's, with the accents as sent) and one study (the order's
// study and accession number) with the report and both pictures, no duplicates.
TEST_F(ExaminationManagerTest, WorklistToArchiveTheOrderedExaminationSentTwiceIsOneStudyOfItsPatient)
{
    // The examination is started from Orthanc's worklist and archived to that same Orthanc, whose
    // REST answers are checked after two sends.
    TOrthanc orthanc;
    ASSERT_TRUE(orthanc.Started()) << orthanc.Log().toStdString();
    ASSERT_TRUE(AddOrder(
        orthanc, QStringLiteral("novo"),
        TodaysOrder(QStringLiteral("7001"), QStringLiteral("Conceição^José da"), QStringLiteral("AC2026001"))));
    Open();
    UseWorklist(orthanc.DicomPort());
    TPacsSettings pacs;
    pacs.host = QStringLiteral("127.0.0.1");
    pacs.port = orthanc.DicomPort();
    pacs.calledAE = QLatin1String(TOrthanc::kAeTitle);
    // The PACS points at the same server that serves the worklist.
    IniSettings->SetPacs(pacs);
    Doctors()->setCurrentIndex(1);
    QTest::mouseClick(Button("Btn_Exm_Worklist"), Qt::LeftButton);
    ASSERT_NE(FWindow->WorklistWindow(), nullptr) << FDialogs->LastText().toStdString();
    FWindow->WorklistWindow()->Btn_WorklistStartClick();
    TfrmExamination* exam = FWindow->ExaminationWindow();
    ASSERT_NE(exam, nullptr) << FDialogs->LastText().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return exam->Started(); }));

    TBFrameBuffer& buffer = exam->Session().FrameBuffer();
    ASSERT_TRUE(buffer.AddFrame(EndotheliumFrame(), {}, -3.0, {}, {}, 100, 0));
    const double pixelToMM = IniSettings->GetPixelToMM();
    // One analysed frame with its overlay drawn, chosen as the report frame, gives the report and
    // the pictures that are saved and sent.
    ASSERT_EQ(SelectRegionAndAnalyse(buffer, 0, kCellsLeft, kCellsTop, kCellsRight, kCellsBottom, pixelToMM).Result,
              TAnalysisResult::Analysed);
    TAnalysisOverlay overlay;
    ASSERT_EQ(overlay.Redraw(buffer, 0, TOverlayMode::AfterSelection, {}, pixelToMM), TRedrawResult::Drawn);
    exam->Session().SetReportFrame(0);
    exam->spbGenerateReportClick();
    exam->spb_Save_ExameClick();
    const std::int32_t id = exam->Session().Exam().ID;
    // Saving assigns a positive id. Without one there are no stored pictures to send or remove.
    ASSERT_GT(id, 0) << FDialogs->LastText().toStdString();
    // Runs when the test ends, even after a failed ASSERT, deleting the examination's picture
    // folder. rmpath then removes its parent and any further parents left empty.
    const auto removePictures = qScopeGuard([id] {
        const QString folder = TExaminationStore::ImageFolder(ProgramFolder::Path(), id);
        QDir(folder).removeRecursively();
        QDir().rmpath(QFileInfo(folder).absolutePath());
    });
    // Two sends, each reporting the report and 2 images, must still leave a single patient and
    // study in the archive.
    for (int send = 0; send < 2; ++send) {
        exam->findChild<QToolButton*>(QStringLiteral("spbSendPacs"))->click();
        EXPECT_TRUE(FDialogs->LastText().contains(QStringLiteral("Relatório e 2 imagens arquivados")))
            << FDialogs->LastText().toStdString();
    }

    const QJsonArray patients = orthanc.GetJson(QStringLiteral("/patients?expand")).array();
    ASSERT_EQ(patients.size(), 1);
    const QJsonObject patient = patients[0].toObject()[QStringLiteral("MainDicomTags")].toObject();
    EXPECT_EQ(patient[QStringLiteral("PatientID")].toString(), QStringLiteral("7001"));
    // The accented name reaches the archive as sent, given names first.
    EXPECT_EQ(patient[QStringLiteral("PatientName")].toString(), QStringLiteral("José da Conceição"));
    const QJsonArray studies = orthanc.GetJson(QStringLiteral("/studies?expand")).array();
    ASSERT_EQ(studies.size(), 1);
    const QJsonObject study = studies[0].toObject()[QStringLiteral("MainDicomTags")].toObject();
    EXPECT_EQ(study[QStringLiteral("StudyInstanceUID")].toString(), QStringLiteral("1.2.826.0.1.3680043.9.7001.7001"));
    EXPECT_EQ(study[QStringLiteral("AccessionNumber")].toString(), QStringLiteral("AC2026001"));
    // Two series and three instances, the report and two pictures, so the second send added no
    // duplicates.
    EXPECT_EQ(orthanc.GetJson(QStringLiteral("/series")).array().size(), 2);
    EXPECT_EQ(orthanc.GetJson(QStringLiteral("/instances")).array().size(), 3);
    exam->close();
    ASSERT_TRUE(WaitUntil([&] { return !FShell.IsFormOpen(kExaminationWindowName); }));
}

} // namespace
