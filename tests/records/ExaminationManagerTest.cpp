// The new-examination launcher on a real database under the offscreen platform: the doctor table, the patient
// and examination lists, the checks of "Novo Exame" in their order, the window it opens and the closing refusal
// while that window is open, and the review of a stored examination.
#include "RecordWindowTest.h"

#include "ExamLink.h"
#include "ExaminationWindows.h"
#include "ListGrid.h"
#include "ScriptedVideoSource.h"
#include "UBCom.h"
#include "UBIniSettings.h"
#include "UfrmExaminationManager.h"
#include "VideoSourceFactory.h"
#include "WaitUntil.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {

// The examination windows of these tests run on scripted cameras and without an instrument.
class TExaminationWindowScopes {
public:
    TExaminationWindowScopes()
        : FCameras([](TCameraRole) { return std::make_unique<TScriptedVideoSource>(); }),
          FLink([]() -> std::unique_ptr<TSerial> { throw std::runtime_error("sem aparelho"); })
    {
    }

private:
    TVideoSourceMakerScope FCameras;
    TExamLinkMakerScope FLink;
};

const QString kLongName = QStringLiteral("Maria Aparecida Conceição da Silva Santos"); // 41 characters
const QString kName35 = QStringLiteral("Josefina Albuquerque de Vasconcelos");       // 35 characters

class ExaminationManagerTest : public TRecordWindowTest {
protected:
    void TearDown() override
    {
        // The windows a test opened go before the data module they work on (an examination window's start-up
        // would otherwise run in the next test, on a module that is gone).
        for (const QPointer<QWidget>& child : FShell.FChildren)
            delete child.data();
        FWindow.reset();
        IniSettings.reset();
    }

    // Doctors 1 and 2 active, 3 inactive; Ana with two examinations, Bruno with none, two long names, and an
    // inactive patient.
    static QStringList Clinic()
    {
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
    void Search(const QString& text) { Find<QLineEdit>(FWindow.get(), "Edt_ExmPatFilter")->setText(text); }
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
        for (int row = 0; row < FPatients->RowCount(); ++row) {
            if (FPatients->Value(row, QStringLiteral("PAC_NOME")).toString() == name) {
                ClickRow(FPatients, row, FPatients->GridModel()->ColumnIndex(QStringLiteral("PAC_NOME")));
                return;
            }
        }
        ADD_FAILURE() << "no patient " << name.toStdString();
    }

    TExaminationWindowScopes FScopes;
    std::unique_ptr<TfrmExaminationManager> FWindow;
    TListGrid* FPatients = nullptr;
    TListGrid* FExams = nullptr;
};

TEST_F(ExaminationManagerTest, OpensWithTheFirstActiveDoctorAndTheActivePatients)
{
    Open();
    EXPECT_EQ(FWindow->windowTitle(), QStringLiteral("Controle de Exames"));
    ASSERT_EQ(Doctors()->count(), 2);
    EXPECT_EQ(Doctors()->itemText(0), QStringLiteral("Carlos Mendes"));
    EXPECT_EQ(FWindow->SelectedDoctorID(), 1);
    EXPECT_EQ(Label("Lbl_CRM"), QStringLiteral("CRM : 1111"));
    EXPECT_EQ(Label("lbl_exm_listpat"), QStringLiteral("4 Pacientes"));
    EXPECT_EQ(FWindow->SelectedPatientID(), 1);
    EXPECT_EQ(Label("Lbl_PAC_Nome"), QStringLiteral("Ana Souza"));
    EXPECT_EQ(Find<QPlainTextEdit>(FWindow.get(), "Mem_PAC_Observacoes")->toPlainText(), QStringLiteral("alergia"));
    EXPECT_EQ(Label("lbl_ExmListExm"), QStringLiteral("2 Exames"));
    EXPECT_EQ(FExams->Value(0, QStringLiteral("EXM_MED_NOME")).toString(), QStringLiteral("Beatriz Lima"))
        << "newest first";
    EXPECT_TRUE(Button("Btn_Exm_View")->isEnabled());

    // Another doctor: its CRM, and still every patient.
    Doctors()->setCurrentIndex(1);
    EXPECT_EQ(FWindow->SelectedDoctorID(), 2);
    EXPECT_EQ(Label("Lbl_CRM"), QStringLiteral("CRM : 2222"));
    EXPECT_EQ(Label("lbl_exm_listpat"), QStringLiteral("4 Pacientes"));

    // Names ignore accents and case; one patient is "1 Paciente".
    Search(QStringLiteral("CONCEICAO"));
    EXPECT_EQ(Label("lbl_exm_listpat"), QStringLiteral("1 Paciente"));
    EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString();
}

TEST_F(ExaminationManagerTest, LongNamesAreShortenedFrom36Characters)
{
    Open();
    ChoosePatient(kName35);
    EXPECT_EQ(Label("Lbl_PAC_Nome"), kName35);
    ChoosePatient(kLongName);
    EXPECT_EQ(Label("Lbl_PAC_Nome"), QStringLiteral("Maria A. C. da S. Santos"));
}

TEST_F(ExaminationManagerTest, ASearchThatFindsNobodyLeavesNothingToStartOrView)
{
    Open();
    Search(QStringLiteral("ninguem"));
    EXPECT_EQ(Label("lbl_exm_listpat"), QStringLiteral("0 Paciente"));
    EXPECT_EQ(Label("lbl_ExmListExm"), QStringLiteral("Nenhum Exame"));
    EXPECT_TRUE(Label("Lbl_PAC_Nome").isEmpty());
    EXPECT_FALSE(Button("Btn_Exm_View")->isEnabled());
    EXPECT_EQ(FWindow->SelectedPatientID(), 0);
    FWindow->spb_doc_StartExaminationClick();
    EXPECT_EQ(Informations(), QStringList{QStringLiteral("Selecione um Paciente")});
    FWindow->dbgExaminationsDblClick();
    EXPECT_EQ(FShell.FChildren.size(), 0);
}

TEST_F(ExaminationManagerTest, NovoExameChecksTheOpenWindowThenTheDoctorThenThePatient)
{
    // No active doctor and nobody found: the doctor is named first.
    Open({QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (1, 'Ana Souza')")});
    EXPECT_EQ(Doctors()->count(), 0);
    EXPECT_EQ(Label("Lbl_CRM"), QStringLiteral("CRM : "));
    Search(QStringLiteral("ninguem"));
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
    EXPECT_EQ(Informations(), QStringList{QStringLiteral("A tela de novo exame já está ativa")});
    other->close();
}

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
    ASSERT_TRUE(WaitUntil([&] { return exam->Started(); }));
    const TExamInputs& inputs = exam->Session().Inputs();
    EXPECT_EQ(inputs.DoctorId, 2);
    EXPECT_EQ(inputs.DoctorName, QStringLiteral("Beatriz Lima"));
    EXPECT_EQ(inputs.DoctorCRM, QStringLiteral("2222"));
    EXPECT_EQ(inputs.PatientId, 2);
    EXPECT_TRUE(inputs.AuxMirrorLeftRight);
    EXPECT_FALSE(inputs.AuxMirrorTopBottom);
    EXPECT_TRUE(inputs.MainMirrorLeftRight);
    EXPECT_EQ(inputs.ReviewId, 0);

    // A second start is refused, and so is closing the launcher.
    FDialogs->Clear();
    FWindow->dbgPatientsKeyUp(Qt::Key_Return);
    const int enabledBefore = FShell.FEnabled;
    EXPECT_FALSE(FWindow->close());
    EXPECT_TRUE(FWindow->isVisible() || FWindow->isMinimized());
    EXPECT_EQ(FShell.FEnabled, enabledBefore + 1);
    const QStringList informations = Informations();
    EXPECT_TRUE(informations.contains(QStringLiteral("A tela de novo exame já está ativa")));
    EXPECT_TRUE(informations.contains(QStringLiteral("Não é possível fechar esta tela com a tela de exame em execução")));

    exam->close();
    ASSERT_TRUE(WaitUntil([&] { return !FShell.IsFormOpen(kExaminationWindowName); }));
    EXPECT_TRUE(FWindow->close());
}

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
    EXPECT_EQ(FWindow->Exam().Diagnostico, QStringLiteral("primeiro"));
    ASSERT_TRUE(WaitUntil([&] { return review->Started(); }));
    EXPECT_EQ(review->Session().Exam().Idade, 39);
    review->close();
}

// Enter that closes a message box over the patient grid is released on the grid: that release is no Enter of
// the grid's, so it does not start "Novo Exame" again (which would show the box again, in a loop).
TEST_F(ExaminationManagerTest, FitAndFinishOnlyAnEnterPressedOnThePatientGridStartsTheExamination)
{
    Open();
    ChoosePatient(QStringLiteral("Ana Souza"));
    auto* patients = FWindow->findChild<TListGrid*>(QStringLiteral("dbgPatients"));
    ASSERT_NE(patients, nullptr);
    FDialogs->Clear();
    QTest::keyRelease(patients, Qt::Key_Return);
    EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString();
    EXPECT_EQ(FWindow->ExaminationWindow(), nullptr);
    QTest::keyClick(patients, Qt::Key_Return);
    EXPECT_TRUE(FWindow->ExaminationWindow() != nullptr || !FDialogs->Shown().isEmpty())
        << "a whole Enter on the grid starts it";
}

TEST_F(ExaminationManagerTest, AnExaminationIdNotStoredIsSaidAndNothingOpens)
{
    Open();
    TExame exam;
    EXPECT_FALSE(ExaminationWindows::LoadForReview(*FModule, 999, exam));
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("O exame 999 não foi encontrado no banco de dados."));
    EXPECT_EQ(FShell.FChildren.size(), 0);
}

TEST_F(ExaminationManagerTest, EveryActiveDoctorIsListedBeyondAHundredAndOne)
{
    QStringList seed = Clinic();
    for (int i = 0; i < 110; ++i)
        seed << QStringLiteral("insert into MEDICO (MED_NOME, MED_CRM) values ('Medico %1', 'C%1')").arg(i);
    Open(seed);
    ASSERT_EQ(Doctors()->count(), 112);
    Doctors()->setCurrentIndex(111);
    EXPECT_EQ(FWindow->SelectedDoctorID(), 113);
    EXPECT_EQ(Label("Lbl_CRM"), QStringLiteral("CRM : C109"));
}

} // namespace
