// The examination browser on a real database under the offscreen platform: only patients with examinations,
// the doctor and date filters, the filter label, the summary, the keys between the grids and the review.
#include "AuditRows.h"
#include "RecordWindowTest.h"

#include "ArchiveTestSupport.h"

#include "ClickLabel.h"
#include "ExamLink.h"
#include "ExamSignatures.h"
#include "ImageStore.h"
#include "ListGrid.h"
#include "ScriptedVideoSource.h"
#include "UBIniSettings.h"
#include "UBViewExmManager.h"
#include "UfrmFollowUp.h"
#include "UserAccounts.h"
#include "VideoSourceFactory.h"
#include "WaitUntil.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <functional>

namespace {

// Each test calls Open, which seeds the database, writes and loads the settings, and builds the
// browser against the fixture's module and recording shell. The tests then reach every control
// through its object name, so renaming a widget in the window breaks them here.
class ViewExmManagerTest : public TRecordWindowTest {
protected:
    void TearDown() override
    {
        // The window goes first, then the settings, which is the reverse of the order Open creates
        // them in. IniSettings is not a member of this fixture, so it must be cleared by hand or
        // the next test would start with this test's settings.
        FWindow.reset();
        IniSettings.reset();
    }

    // Doctors 1 (Carlos) and 2 (Beatriz). Ana: one examination by Carlos long ago, one by Beatriz today. Bruno:
    // one by Carlos long ago. Carla: none. Davi (inactive): one by Carlos. Then the more statements.
    void Open(const QStringList& more = {})
    {
        // Each row is chosen for a test. Ana's examination dated current_date is the only one that
        // passes the Hoje filter. Beatriz examined only Ana. Carla has no examination, so the
        // browser never lists her. Davi is inactive, so only the all-patients button brings him
        // in. The examination ids come out as 1 to 4 in this order.
        Seed(QStringList{
                 QStringLiteral("insert into MEDICO (MED_NOME, MED_CRM) values ('Carlos Mendes', '1111')"),
                 QStringLiteral("insert into MEDICO (MED_NOME, MED_CRM) values ('Beatriz Lima', '2222')"),
                 QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_NASCIMENTO) values (1, 'Ana "
                                "Souza', '1980-06-15')"),
                 QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (2, 'Bruno Dias')"),
                 QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (3, 'Carla Reis')"),
                 QStringLiteral(
                     "insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_STATUS) values (4, 'Davi Inativo', 0)"),
                 QStringLiteral("insert into EXAME (EXM_MEDICO, EXM_PACIENTE, EXM_DATA, EXM_HORA, EXM_OLHO, "
                                "EXM_DIAGNOSTICO, EXM_OBSERVACAO) values (1, 1, '2020-06-14', '10:00:00', 0, 'Normal', "
                                "'Nada')"),
                 QStringLiteral("insert into EXAME (EXM_MEDICO, EXM_PACIENTE, EXM_DATA, EXM_HORA, EXM_OLHO) values "
                                "(2, 1, current_date, '11:00:00', 1)"),
                 QStringLiteral("insert into EXAME (EXM_MEDICO, EXM_PACIENTE, EXM_DATA, EXM_HORA, EXM_OLHO) values "
                                "(1, 2, '2019-01-01', '09:00:00', 0)"),
                 QStringLiteral("insert into EXAME (EXM_MEDICO, EXM_PACIENTE, EXM_DATA, EXM_HORA, EXM_OLHO) values "
                                "(1, 4, '2019-01-01', '09:00:00', 0)")} +
             more);
        // The settings are loaded before the window is built. The PACS tests later change them in
        // place through IniSettings.
        IniSettings = std::make_unique<TBIniSettings>(FDatabase->WriteSettingsFile());
        FWindow = std::make_unique<TfrmViewExmManager>(*FModule, FShell);
        FWindow->resize(1400, 900);
        FWindow->show();
        // Find records a failed expectation when a name is missing but still returns null, so a
        // renamed grid fails here first and then crashes at the first use.
        FPatients = Find<TListGrid>(FWindow.get(), "Dbg_MVExm_PatientList");
        FExams = Find<TListGrid>(FWindow.get(), "Dbg_MVExm_ExameList");
    }
    QString Label(const char* name) { return Find<QLabel>(FWindow.get(), name)->text(); }
    // The names are read in grid order, so comparing with a QStringList checks the order as well
    // as who is listed.
    QStringList Names()
    {
        QStringList names;
        for (int row = 0; row < FPatients->RowCount(); ++row)
            names << FPatients->Value(row, QStringLiteral("PAC_NOME")).toString();
        return names;
    }
    // The filter is switched by clicking the same label that shows its ON or OFF state.
    void SwitchFilter() { QTest::mouseClick(Find<TClickLabel>(FWindow.get(), "lbl_Exm_Filtro"), Qt::LeftButton); }
    QComboBox* Doctors() { return Find<QComboBox>(FWindow.get(), "Cbb_MVExm_Doctor"); }

    std::unique_ptr<TfrmViewExmManager> FWindow;
    TListGrid* FPatients = nullptr;
    TListGrid* FExams = nullptr;
};

TEST_F(ViewExmManagerTest, ListsTheActivePatientsWithExaminationsForEveryDoctor)
{
    Open();
    EXPECT_EQ(FWindow->windowTitle(), QStringLiteral("Gerenciador de Exames"));
    EXPECT_EQ(Doctors()->itemText(0), QStringLiteral("Todos..."));
    EXPECT_EQ(Doctors()->count(), 3);
    EXPECT_TRUE(Label("Lbl_MVExm_CRM").isEmpty());
    EXPECT_EQ(Names(), QStringList({"Ana Souza", "Bruno Dias"}));
    EXPECT_EQ(Label("Lbl_MVExm_PatientTotal"), QStringLiteral("2 Paciente(s) "));
    EXPECT_EQ(Label("Lbl_MVExm_PatName"), QStringLiteral("Ana Souza"));
    EXPECT_EQ(Label("Lbl_MVExm_ExameList"), QStringLiteral("2 Exames"));
    EXPECT_EQ(Label("lbl_Exm_Filtro"), QStringLiteral("Pacientes [Filtro=OFF]"));
    EXPECT_FALSE(FWindow->TodayOnly());
    // The popup follows the current patient's status.
    EXPECT_FALSE(Find<QAction>(FWindow.get(), "Men_Pop_Pac_Ativo")->isEnabled());
    EXPECT_TRUE(Find<QAction>(FWindow.get(), "Men_Pop_Pac_Inativo")->isEnabled());
}

// Signing, an addendum or a save commits for the examinations: the browser's two lists keep their rows and the
// patient and examination they stood on, whatever kind of list the commit was made for.
TEST_F(ViewExmManagerTest, SeveralPeopleListsKeepTheirRowsAndCurrentRowsThroughACommit)
{
    Open();
    // Bruno, in row 1, has exactly one examination, so the examination grid must hold one row at
    // row 0 after every commit.
    FPatients->MakeCurrent(1);
    ASSERT_EQ(Label("Lbl_MVExm_PatName"), QStringLiteral("Bruno Dias"));
    const QStringList names = Names();
    // Each kind of list, one that does not exist in this window included, is committed and
    // refreshed in turn. Any kind that reset a grid or lost its current row would show up in these
    // checks.
    for (const char* kind : {"examination", "patient", "doctor", "tabelas"}) {
        FModule->CommitAndRefresh(QString::fromLatin1(kind));
        EXPECT_EQ(Names(), names) << kind;
        EXPECT_EQ(FPatients->CurrentRowNumber(), 1) << kind;
        EXPECT_EQ(FExams->RowCount(), 1) << kind;
        EXPECT_EQ(FExams->CurrentRowNumber(), 0) << kind;
        EXPECT_EQ(Label("Lbl_MVExm_PatientTotal"), QStringLiteral("2 Paciente(s) ")) << kind;
    }
    // The grid and its list still go together: the next patient chosen lists that patient's examinations.
    FPatients->MakeCurrent(0);
    EXPECT_EQ(Label("Lbl_MVExm_PatName"), QStringLiteral("Ana Souza"));
    EXPECT_EQ(FExams->RowCount(), 2);
}

// The total of 602 is Ana and Bruno plus the 600 added patients. lpad numbers the added ones from
// 0000 to 0599, and the last of them sits at row 2 + 599 = 601.
TEST_F(ViewExmManagerTest, EveryDoctorsPatientsAreShownAtOnceAndCountedWhileTheWindowAnswers)
{
    // Six hundred more patients examined by Beatriz: more than the first rows the list reads.
    Open({QStringLiteral("execute block as declare i integer = 0; begin while (i < 600) do begin "
                         "insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (1000 + :i, 'Paciente ' || "
                         "lpad(:i, 4, '0')); insert into EXAME (EXM_MEDICO, EXM_PACIENTE, EXM_DATA, EXM_HORA, "
                         "EXM_OLHO) values (2, (select max(PAC_ID) from PACIENTE), '2021-01-01', '08:00:00', 0); "
                         "i = i + 1; end end")});
    // Right after opening, the rows are already in the grid but the total is still being worked
    // out. WaitUntil then waits for the count to arrive while the window keeps handling events.
    EXPECT_EQ(Label("Lbl_MVExm_PatientTotal"), QStringLiteral("Contando pacientes... "));
    EXPECT_EQ(Label("Lbl_MVExm_PatName"), QStringLiteral("Ana Souza")) << "the first rows are shown already";
    ASSERT_TRUE(WaitUntil([&] { return Label("Lbl_MVExm_PatientTotal") == QStringLiteral("602 Paciente(s) "); }));
    EXPECT_EQ(FPatients->RowCount(), 602);
    EXPECT_EQ(FPatients->Value(601, QStringLiteral("PAC_NOME")).toString(), QStringLiteral("Paciente 0599"));

    // A doctor chosen while "Todos..." is still being counted: that count is dropped, not shown over his.
    FWindow->FiltraPacientes(QString(), false);
    ASSERT_EQ(Label("Lbl_MVExm_PatientTotal"), QStringLiteral("Contando pacientes... "));
    Doctors()->setCurrentIndex(1); // Carlos
    EXPECT_EQ(Label("Lbl_MVExm_PatientTotal"), QStringLiteral("2 Paciente(s) "));
    // A false result means the label kept Carlos's count for the whole wait. The dropped count for
    // every doctor never replaced it.
    EXPECT_FALSE(WaitUntil([&] { return Label("Lbl_MVExm_PatientTotal") != QStringLiteral("2 Paciente(s) "); }, 500));
    EXPECT_EQ(Names(), QStringList({"Ana Souza", "Bruno Dias"}));
}

// Beatriz examined only Ana, and only once. PAC_TOTALEXAME therefore counts just the selected
// doctor's examinations (1, not Ana's 2), and the label takes the singular "1 Exame". Going back
// to item 0 clears the CRM.
TEST_F(ViewExmManagerTest, ADoctorRestrictsBothListsAndShowsItsCrm)
{
    Open();
    Doctors()->setCurrentIndex(2); // Beatriz
    EXPECT_EQ(Label("Lbl_MVExm_CRM"), QStringLiteral("CRM : 2222"));
    EXPECT_EQ(Names(), QStringList({"Ana Souza"}));
    EXPECT_EQ(FPatients->Value(0, QStringLiteral("PAC_TOTALEXAME")).toInt(), 1);
    EXPECT_EQ(Label("Lbl_MVExm_ExameList"), QStringLiteral("1 Exame"));
    Doctors()->setCurrentIndex(0);
    EXPECT_TRUE(Label("Lbl_MVExm_CRM").isEmpty());
    EXPECT_EQ(Names(), QStringList({"Ana Souza", "Bruno Dias"}));
}

TEST_F(ViewExmManagerTest, TodayAndTheNameApplyOnlyWhileTheFilterIsOn)
{
    Open();
    SwitchFilter();
    EXPECT_EQ(Label("lbl_Exm_Filtro"), QStringLiteral("Pacientes [Filtro=ON]"));
    // Hoje keeps only Ana, through her examination dated current_date. Switching the filter off
    // and on again keeps the radio choice, so Hoje applies again without a new click.
    QTest::mouseClick(Find<QRadioButton>(FWindow.get(), "Rdb_MVExm_Hoje"), Qt::LeftButton);
    EXPECT_TRUE(FWindow->TodayOnly());
    EXPECT_EQ(Names(), QStringList({"Ana Souza"}));
    SwitchFilter();
    EXPECT_EQ(Names(), QStringList({"Ana Souza", "Bruno Dias"}));
    SwitchFilter();
    EXPECT_EQ(Names(), QStringList({"Ana Souza"})) << "ON again restores Hoje";

    QTest::mouseClick(Find<QRadioButton>(FWindow.get(), "Rdb_MVExm_Sempre"), Qt::LeftButton);
    // "BRUNO" matches "Bruno Dias", so the name search ignores case.
    Find<QLineEdit>(FWindow.get(), "Edt_MVExm_Patient")->setText(QStringLiteral("BRUNO"));
    EXPECT_EQ(Names(), QStringList({"Bruno Dias"}));
    SwitchFilter();
    EXPECT_EQ(Names(), QStringList({"Ana Souza", "Bruno Dias"})) << "OFF ignores the hidden name";

    // Everybody with examinations, inactive patients included; nobody gives the empty texts.
    SwitchFilter();
    // The all-patients button is clicked with the filter on. It adds the inactive Davi after the
    // active patients.
    QTest::mouseClick(Find<QWidget>(FWindow.get(), "Btn_MVExm_AllPatients"), Qt::LeftButton);
    EXPECT_EQ(Names(), QStringList({"Ana Souza", "Bruno Dias", "Davi Inativo"}));
    // A name that matches nobody empties both grids. The totals fall back to their none texts and
    // the summary memo is cleared with them.
    Find<QLineEdit>(FWindow.get(), "Edt_MVExm_Patient")->setText(QStringLiteral("ninguem"));
    EXPECT_EQ(Label("Lbl_MVExm_PatientTotal"), QStringLiteral("Nenhum Paciente "));
    EXPECT_EQ(Label("Lbl_MVExm_ExameList"), QStringLiteral("Nenhum Exame"));
    EXPECT_TRUE(Find<QPlainTextEdit>(FWindow.get(), "Mem_MVExm_Resume")->toPlainText().isEmpty())
        << "no summary of an examination that is not listed";
}

TEST_F(ViewExmManagerTest, TheSummaryFollowsTheExaminationRowAndTheKeysMoveBetweenTheGrids)
{
    Open();
    // Row 1 of Ana's examinations holds id 1, the 2020 one by Carlos, so row 0 holds today's. In
    // the summary, EXM_OLHO 0 shows as "OD" and the date as dd/MM/yyyy.
    FExams->MakeCurrent(1);
    EXPECT_EQ(Find<QPlainTextEdit>(FWindow.get(), "Mem_MVExm_Resume")->toPlainText(),
              QStringLiteral("Exame   : 1\nMedico  : Carlos Mendes\nPaciente: Ana Souza\nOlho    : OD\n"
                             "Data    : 14/06/2020\nDiagnost: Normal\nObserv. : Nada"));

    // Return on the patient grid passes focus to the examination grid, and Escape there hands it
    // back.
    FPatients->setFocus();
    QTest::keyClick(FPatients, Qt::Key_Return);
    EXPECT_EQ(FWindow->focusWidget(), FExams);
    QTest::keyClick(FExams, Qt::Key_Escape);
    EXPECT_EQ(FWindow->focusWidget(), FPatients);

    // Inside this scope every camera is a scripted source, so the review window can start without
    // devices. Return on the examination grid opens the review of the current row, id 1, whose
    // observation is "Nada".
    TVideoSourceMakerScope cameras([](TCameraRole) { return std::make_unique<TScriptedVideoSource>(); });
    FExams->setFocus();
    QTest::keyClick(FExams, Qt::Key_Return);
    ASSERT_EQ(FWindow->ExaminationWindows().size(), 1);
    TfrmExamination* review = FWindow->ExaminationWindows().first();
    EXPECT_EQ(review->Session().Inputs().ReviewId, 1);
    EXPECT_EQ(FWindow->Exam().Observacao, QStringLiteral("Nada"));
    ASSERT_TRUE(WaitUntil([&] { return review->Started(); }));

    // The review windows go with the browser.
    QPointer<TfrmExamination> watched = review;
    FWindow->close();
    EXPECT_TRUE(WaitUntil([&] { return !watched; }));
    EXPECT_EQ(FShell.FEnabled, 1);
}

// The answer is queued before the key, so the confirmation is accepted. Ana, the current patient,
// becomes inactive and drops out of the active list, leaving Bruno.
TEST_F(ViewExmManagerTest, StatusKeysAskAndThePatientLeavesTheActiveList)
{
    Open();
    FDialogs->Answer(true);
    QTest::keyClick(FPatients, Qt::Key_Delete);
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("Deseja Tornar Este Paciente Inativo?"));
    EXPECT_EQ(Names(), QStringList({"Bruno Dias"}));
}

} // namespace

namespace {

// The examination ids of an exported JSON file, in their order.
QList<int> ExportedIds(const QString& path)
{
    // A file that cannot be opened gives an empty list, so a missing export fails the comparison
    // instead of stopping the test.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<int> ids;
    // Each row's "exame" field is read as an int; a row without it counts as 0.
    for (const QJsonValue row : QJsonDocument::fromJson(file.readAll()).array())
        ids << row.toObject()[QStringLiteral("exame")].toInt();
    return ids;
}

// The listed patients are Ana and Bruno, so the ids are Ana's 1 and 2 and Bruno's 3; Davi's id 4
// is left out. The file type follows the answered path's extension, here .json, from the filters
// offered.
TEST_F(ViewExmManagerTest, ExportarListaWritesEveryListedPatientsExaminationsByTheSelectedDoctor)
{
    Open();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("lista.json"));
    auto* command = Find<QToolButton>(FWindow.get(), "Btn_MVExm_Export");
    EXPECT_EQ(command->text(), QStringLiteral("Exportar lista"));

    // Ana and Bruno are listed (Davi is inactive): all three of their examinations, not only the current Ana's.
    FDialogs->AnswerPath(path);
    QTest::mouseClick(command, Qt::LeftButton);
    ASSERT_EQ(FDialogs->Choices().size(), 1);
    const QString filters = FDialogs->Choices().front().filters;
    EXPECT_TRUE(filters.contains(QStringLiteral("*.csv")) && filters.contains(QStringLiteral("*.json")));
    EXPECT_EQ(ExportedIds(path), QList<int>({1, 2, 3}));
    ASSERT_EQ(FDialogs->Shown().size(), 1);
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("3 exame(s) exportado(s) para\n") + path);

    // Beatriz lists Ana alone, and of Ana's examinations only hers.
    Doctors()->setCurrentIndex(2);
    FDialogs->AnswerPath(path);
    QTest::mouseClick(command, Qt::LeftButton);
    EXPECT_EQ(ExportedIds(path), QList<int>({2}));

    // A cancelled file choice writes nothing and says nothing.
    QFile::remove(path);
    FDialogs->Clear(); // no path answered: the choice is cancelled
    QTest::mouseClick(command, Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(FDialogs->Shown().isEmpty());
}

} // namespace

namespace {

TEST_F(ViewExmManagerTest, SalvarDicomAndEnviarAoPacsFileTheCurrentExaminationsReport)
{
    Open();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("relatorio.dcm"));
    // offered returns the file name the window suggested at its last file choice, or an empty
    // string if no file was asked for.
    const auto offered = [&] {
        return FDialogs->Choices().isEmpty() ? QString() : FDialogs->Choices().last().offered;
    };
    auto* save = Find<QToolButton>(FWindow.get(), "Btn_MVExm_SaveDicom");
    auto* send = Find<QToolButton>(FWindow.get(), "Btn_MVExm_SendPacs");

    // Without its pictures the report cannot be made: the missing file is named and nothing is written.
    ExecuteStatement(*FModule, QStringLiteral("update EXAME set EXM_IMG_CROP_ORIG = '/nao/existe/Crop.bmp'"));
    FExams->MakeCurrent(1); // Ana's examination by Carlos, id 1
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_EQ(FDialogs->Shown().size(), 1);
    EXPECT_EQ(FDialogs->Shown().front().kind, TScriptedDialogs::TKind::Error);
    EXPECT_TRUE(FDialogs->LastText().contains(QStringLiteral("/nao/existe/Crop.bmp")))
        << FDialogs->LastText().toStdString();
    EXPECT_TRUE(offered().isEmpty()) << "no file is asked for a report that cannot be made";
    EXPECT_FALSE(QFile::exists(path));

    // With both pictures: the object is written under the report's name and sent to the archive.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    // In the examination's own folder below the image root: pictures anywhere else are never embedded.
    const QDir pictures(ImageStore::ExaminationFolder(ImageStore::WorkstationRoot(), 1));
    ASSERT_TRUE(QDir().mkpath(pictures.path()));
    const QString crop = pictures.filePath(QStringLiteral("Crop.bmp"));
    const QString processed = pictures.filePath(QStringLiteral("Process.bmp"));
    ASSERT_TRUE(picture.save(crop) && picture.save(processed));
    ExecuteStatement(
        *FModule,
        QStringLiteral("update EXAME set EXM_IMG_CROP_ORIG = '%1', EXM_IMG_CROP_PROC = '%2'").arg(crop, processed));
    FDialogs->Clear();
    FDialogs->AnswerPath(path);
    QTest::mouseClick(save, Qt::LeftButton);
    // The suggested name is built from the patient, the eye, the examination date and its time
    // with the colons removed: 10:00:00 becomes 100000.
    EXPECT_TRUE(offered().endsWith(QStringLiteral("Ana Souza - OD - 2020-06-14 100000.dcm"))) << offered().toStdString();
    ASSERT_EQ(FDialogs->Shown().size(), 1);
    EXPECT_EQ(FDialogs->Shown().front().kind, TScriptedDialogs::TKind::Information)
        << FDialogs->LastText().toStdString();
    // A DICOM part 10 file carries "DICM" right after its 128-byte preamble, which shows a real
    // DICOM object was written.
    EXPECT_EQ(ReadFile(path).mid(128, 4), QByteArray("DICM"));

    // A local archive is started and the PACS settings are pointed at its port, so the send goes
    // to it and it should receive one file.
    TStoreScp archive;
    ASSERT_TRUE(archive.Started());
    TPacsSettings pacs = IniSettings->GetPacs();
    pacs.host = QStringLiteral("127.0.0.1");
    pacs.port = archive.Port();
    IniSettings->SetPacs(pacs);
    FDialogs->Clear();
    QTest::mouseClick(send, Qt::LeftButton);
    ASSERT_EQ(FDialogs->Shown().size(), 1);
    EXPECT_EQ(FDialogs->Shown().front().kind, TScriptedDialogs::TKind::Information)
        << FDialogs->LastText().toStdString();
    EXPECT_EQ(archive.Files().size(), 1);

    // An archive nobody answers at: told, and the examination is as it was.
    pacs.port = FreeLoopbackPort();
    IniSettings->SetPacs(pacs);
    FDialogs->Clear();
    QTest::mouseClick(send, Qt::LeftButton);
    ASSERT_EQ(FDialogs->Shown().size(), 1);
    EXPECT_EQ(FDialogs->Shown().front().kind, TScriptedDialogs::TKind::Error);
    EXPECT_TRUE(FDialogs->LastText().contains(QStringLiteral("Não foi possível conectar")))
        << FDialogs->LastText().toStdString();
    EXPECT_EQ(SelectRows(*FModule, QStringLiteral("select count(*) from EXAME")), QStringList{QStringLiteral("4")});
}

// Ana's examination signed by Carlos, then her birth date changed in the register: the browser neither writes its
// DICOM objects nor sends them, says why before any file is asked for, and the trail records the broken seal.
TEST_F(ViewExmManagerTest, SealATamperedSignedExaminationIsNeitherSavedAsDicomNorSent)
{
    Open();
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    const QDir pictures(ImageStore::ExaminationFolder(ImageStore::WorkstationRoot(), 1));
    ASSERT_TRUE(QDir().mkpath(pictures.path()));
    const QString crop = pictures.filePath(QStringLiteral("Crop.bmp"));
    const QString processed = pictures.filePath(QStringLiteral("Process.bmp"));
    ASSERT_TRUE(picture.save(crop) && picture.save(processed));
    // This update goes through the test database, outside the window's transaction, so the window
    // is rebuilt on a new connection further down to see it and the signature.
    FDatabase->Execute({QStringLiteral("update EXAME set EXM_IMG_CROP_ORIG = '%1', EXM_IMG_CROP_PROC = '%2' where "
                                       "EXM_ID = 1")
                            .arg(crop, processed)});
    {
        // A second connection, logged in as a doctor account tied to doctor 1, signs examination
        // 1. The block ends that connection before the register is changed.
        std::unique_ptr<TDataModule1> doctor = FDatabase->Connect();
        TAccount account;
        account.Login = QStringLiteral("carlos");
        account.Name = QStringLiteral("Dr. Carlos Mendes");
        account.Role = TRole::Doctor;
        account.Doctor = 1;
        TUserAccounts accounts(*doctor);
        accounts.Create(account, QStringLiteral("12345678"), TSessionUser::WithoutLogin());
        doctor->User = accounts.Login(account.Login, QStringLiteral("12345678")).User;
        TExamSignatures(*doctor, ImageStore::WorkstationRoot()).Sign(1, QString());
    }
    // Changing the birth date after signing breaks the seal, and the refusal names "(data de
    // nascimento)" as the changed field.
    FDatabase->Execute({QStringLiteral("update PACIENTE set PAC_NASCIMENTO = '1981-06-15' where PAC_ID = 1")});
    // The browser opened afresh, on a transaction that sees the signature.
    FWindow.reset();
    FModule = FDatabase->Connect();
    FWindow = std::make_unique<TfrmViewExmManager>(*FModule, FShell);
    FWindow->show();
    FExams = Find<TListGrid>(FWindow.get(), "Dbg_MVExm_ExameList");
    FExams->MakeCurrent(1); // Ana's examination by Carlos, id 1
    TPacsSettings pacs = IniSettings->GetPacs();
    pacs.host = QStringLiteral("127.0.0.1");
    pacs.port = FreeLoopbackPort();
    IniSettings->SetPacs(pacs);

    // Both buttons must refuse before any file choice. The PACS port points at nobody, so even a
    // send that got past the check could not succeed.
    for (const char* button : {"Btn_MVExm_SaveDicom", "Btn_MVExm_SendPacs"}) {
        FDialogs->Clear();
        QTest::mouseClick(Find<QToolButton>(FWindow.get(), button), Qt::LeftButton);
        ASSERT_EQ(FDialogs->Shown().size(), 1) << button;
        EXPECT_EQ(FDialogs->Shown().front().kind, TScriptedDialogs::TKind::Error) << button;
        EXPECT_TRUE(FDialogs->LastText().startsWith(
            QStringLiteral("O laudo do exame 1 não pode ser gravado em DICOM nem enviado ao PACS")))
            << button << ": " << FDialogs->LastText().toStdString();
        EXPECT_TRUE(FDialogs->LastText().contains(QStringLiteral("(data de nascimento)"))) << button;
        EXPECT_TRUE(FDialogs->Choices().isEmpty()) << button << ": no file is asked for";
    }
    // One audit row per refused button, two in all, each with the examination id 1 and the changed
    // field.
    EXPECT_EQ(SelectRows(*FDatabase->Connect(), QStringLiteral("select AUD_REGISTRO, AUD_DETALHE from AUDITORIA "
                                                               "where AUD_ACAO = 'selo violado'")),
              QStringList(2, QStringLiteral("1|data de nascimento")));
}

} // namespace

namespace {

// A before-insert trigger that raises this exception makes every insert into AUDITORIA fail with
// "a trilha recusou o registro".
const QStringList kTrailRefuses{
    QStringLiteral("create exception AUDIT_TEST_REFUSED 'a trilha recusou o registro'"),
    QStringLiteral("create trigger AUDIT_TEST_REFUSE for AUDITORIA before insert as begin exception "
                   "AUDIT_TEST_REFUSED; end")};

// The browser's commands are recorded in the audit trail as they run, apart from the window's transaction: the
// lists keep their rows and current rows.
class AuditBrowser : public ViewExmManagerTest {
protected:
    // Ana's examination by Carlos (id 1) current, with its two pictures in its own folder.
    void OpenOnAnasFirstExamination()
    {
        Open();
        FExams->MakeCurrent(1);
        // The ASSERT stops the set-up if row 1 is not examination 1, which every audit row
        // expected below relies on.
        ASSERT_EQ(CurrentExamination(), 1);
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        const QDir pictures(ImageStore::ExaminationFolder(ImageStore::WorkstationRoot(), 1));
        ASSERT_TRUE(QDir().mkpath(pictures.path()));
        const QString crop = pictures.filePath(QStringLiteral("Crop.bmp"));
        const QString processed = pictures.filePath(QStringLiteral("Process.bmp"));
        ASSERT_TRUE(picture.save(crop) && picture.save(processed));
        // In the window's own transaction, as the report reads it.
        ExecuteStatement(*FModule, QStringLiteral("update EXAME set EXM_IMG_CROP_ORIG = '%1', EXM_IMG_CROP_PROC = '%2' "
                                                  "where EXM_ID = 1")
                                       .arg(crop, processed));
    }
    int CurrentExamination() const
    {
        return FExams->Value(FExams->CurrentRowNumber(), QStringLiteral("EXM_ID")).toInt();
    }
    QStringList NewRows() { return FNewRows(*FDatabase); }
    // What the two lists show: their rows, current rows and the current patient's name.
    QString Lists() const
    {
        // Rows, current rows and the current patient's name are folded into one string, so a
        // single comparison shows any change to either list.
        return QStringLiteral("%1 patients at %2 (%3), %4 examinations at %5")
            .arg(FPatients->RowCount())
            .arg(FPatients->CurrentRowNumber())
            .arg(FPatients->Value(FPatients->CurrentRowNumber(), QStringLiteral("PAC_NOME")).toString())
            .arg(FExams->RowCount())
            .arg(FExams->CurrentRowNumber());
    }
    void Click(const char* button) { QTest::mouseClick(Find<QToolButton>(FWindow.get(), button), Qt::LeftButton); }

    QTemporaryDir FFolder;
    TNewAuditRows FNewRows;
};

// An audit row reads action, table, two ids, login and detail, joined by '|'. The export has empty
// ids and a detail of the format, "CSV" from the .csv path, with the 3 examinations listed. The
// follow-up is recorded against PACIENTE.
TEST_F(AuditBrowser, EachCommandIsRecordedAndTheListsKeepTheirRows)
{
    OpenOnAnasFirstExamination();
    // The user is set on the window's module, so each recorded row carries this login.
    FModule->User = AuditAccount(TRole::Doctor, "dra.beatriz");
    TVideoSourceMakerScope cameras([](TCameraRole) { return std::make_unique<TScriptedVideoSource>(); });
    const QString before = Lists();
    const QString exported = FFolder.filePath(QStringLiteral("lista.csv"));
    const QString dicom = FFolder.filePath(QStringLiteral("relatorio.dcm"));
    const struct {
        const char* what;
        std::function<void()> run;
        QString row;
    } commands[] = {
        {"export",
         [&] {
             FDialogs->AnswerPath(exported);
             Click("Btn_MVExm_Export");
         },
         QStringLiteral("exportar|EXAME|||dra.beatriz|CSV, 3 exame(s): ") + exported},
        {"DICOM",
         [&] {
             FDialogs->AnswerPath(dicom);
             Click("Btn_MVExm_SaveDicom");
         },
         QStringLiteral("dicom|EXAME|1|1|dra.beatriz|") + dicom},
        {"review", [&] { Click("Btn_MVExm_Visualizar"); }, QStringLiteral("revisar|EXAME|1|1|dra.beatriz|")},
        {"follow-up", [&] { Click("Btn_MVExm_Evolucao"); }, QStringLiteral("evolucao|PACIENTE|1|1|dra.beatriz|")},
    };
    // The commands run in the array's order, each after the dialogs are cleared. Each must add
    // exactly its own row, leave both lists as they were, and keep examination 1 current.
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        FDialogs->Clear();
        c.run();
        EXPECT_EQ(NewRows(), QStringList{c.row}) << FDialogs->LastText().toStdString();
        EXPECT_EQ(Lists(), before);
        EXPECT_EQ(CurrentExamination(), 1);
    }
    EXPECT_TRUE(QFile::exists(exported));
    EXPECT_TRUE(QFile::exists(dicom));
    ASSERT_EQ(FWindow->ExaminationWindows().size(), 1);
    EXPECT_TRUE(WaitUntil([&] { return FWindow->ExaminationWindows().first()->Started(); }));
    EXPECT_TRUE(FShell.IsFormOpen(TfrmFollowUp::kName));
}

// An operator may review an examination but not send a patient's data out of the program: refused before any file
// is asked for, with nothing written or recorded.
TEST_F(AuditBrowser, AnOperatorMayReviewButNeitherExportNorFileReports)
{
    OpenOnAnasFirstExamination();
    FModule->User = AuditAccount(TRole::Operator, "op");
    // The expected refusal is built the same way the access check builds it, so the exact text is
    // compared for each of the three buttons.
    const QString refusal = EAccessDenied(TRight::Report, TRole::Operator).Message();
    for (const char* button : {"Btn_MVExm_Export", "Btn_MVExm_SaveDicom", "Btn_MVExm_SendPacs"}) {
        SCOPED_TRACE(button);
        FDialogs->Clear();
        Click(button);
        ASSERT_EQ(FDialogs->Shown().size(), 1);
        EXPECT_EQ(FDialogs->LastText(), refusal);
        EXPECT_TRUE(FDialogs->Choices().isEmpty()) << "no file is asked for";
        // A refused command adds no audit row; only the review that follows is recorded, under the
        // operator's login.
        EXPECT_TRUE(NewRows().isEmpty());
    }
    TVideoSourceMakerScope cameras([](TCameraRole) { return std::make_unique<TScriptedVideoSource>(); });
    FDialogs->Clear();
    Click("Btn_MVExm_Visualizar");
    EXPECT_EQ(NewRows(), QStringList{QStringLiteral("revisar|EXAME|1|1|op|")});
    ASSERT_EQ(FWindow->ExaminationWindows().size(), 1);
    EXPECT_TRUE(WaitUntil([&] { return FWindow->ExaminationWindows().first()->Started(); }));
}

// When the trail cannot take the row, the command does not run: nothing is written, opened or sent, and the
// operator is told why.
TEST_F(AuditBrowser, ACommandTheTrailCannotRecordIsNotRun)
{
    OpenOnAnasFirstExamination();
    // The trigger is created after the window is open, so only the commands' audit writes fail and
    // not the set-up.
    FDatabase->Execute(kTrailRefuses);
    const QString before = Lists();
    const QString exported = FFolder.filePath(QStringLiteral("lista.json"));
    const QString dicom = FFolder.filePath(QStringLiteral("relatorio.dcm"));
    const struct {
        const char* what;
        std::function<void()> run;
        const char* caption;
    } commands[] = {
        {"export",
         [&] {
             FDialogs->AnswerPath(exported);
             Click("Btn_MVExm_Export");
         },
         "Exportar lista"},
        {"DICOM",
         [&] {
             FDialogs->AnswerPath(dicom);
             Click("Btn_MVExm_SaveDicom");
         },
         "Salvar DICOM"},
        {"review", [&] { Click("Btn_MVExm_Visualizar"); }, "Visualizar Exame"},
        {"follow-up", [&] { Click("Btn_MVExm_Evolucao"); }, "Evolução do endotélio"},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        FDialogs->Clear();
        c.run();
        // back() is checked because the error is the last dialog shown. Its text names the
        // command's caption and carries the trigger's message.
        ASSERT_FALSE(FDialogs->Shown().isEmpty());
        EXPECT_EQ(FDialogs->Shown().back().kind, TScriptedDialogs::TKind::Error);
        EXPECT_TRUE(FDialogs->LastText().startsWith(
            QStringLiteral("O comando \"%1\" não foi executado: não foi possível registrá-lo na trilha de auditoria")
                .arg(QString::fromUtf8(c.caption))))
            << FDialogs->LastText().toStdString();
        EXPECT_TRUE(FDialogs->LastText().contains(QStringLiteral("a trilha recusou o registro")));
        EXPECT_EQ(Lists(), before);
    }
    // None of the four commands may leave a trace: no file, no review window, no follow-up form
    // and no audit row.
    EXPECT_FALSE(QFile::exists(exported));
    EXPECT_FALSE(QFile::exists(dicom));
    EXPECT_TRUE(FWindow->ExaminationWindows().isEmpty());
    EXPECT_FALSE(FShell.IsFormOpen(TfrmFollowUp::kName));
    EXPECT_TRUE(NewRows().isEmpty());
}

} // namespace
