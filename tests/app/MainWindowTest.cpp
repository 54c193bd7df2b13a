#include "DesktopServices.h"
#include "HelpDocument.h"
#include "HelpWindow.h"
#include "ProcessStateGuards.h"
#include "QtPrinters.h"
#include "ScriptedDialogs.h"
#include "TerminationSignals.h"
#include "TestDatabase.h"
#include "UBIniSettings.h"
#include "UfrmDataModule.h"
#include "UfrmMain.h"
#include "WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <csignal>
#include <gtest/gtest.h>
#include <map>

namespace {

// The main window on a fresh database, with the dialogs answered by the test. Its start-up loads the settings
// object; the guard takes it away again after the window has gone.
class MainWindowTest : public TDatabaseSuite {
protected:
    void TearDown() override
    {
        FWindow.reset();
        FModule.reset();
    }

    // Shows the window and waits until its start-up has finished.
    bool Start(const QString& settingsFile)
    {
        FWindow.reset(); // a window of an earlier start, before the data module it works on
        FModule = std::make_unique<TDataModule1>();
        FWindow = std::make_unique<TfrmMain>(*FModule, settingsFile);
        QSignalSpy finished(FWindow.get(), &TfrmMain::StartupFinished);
        FWindow->show();
        EXPECT_TRUE(finished.wait(10000));
        return !finished.isEmpty() && finished.first().first().toBool();
    }

    QAction* Action(const char* name) { return FWindow->findChild<QAction*>(QString::fromUtf8(name)); }
    QToolButton* Button(const char* name) { return FWindow->findChild<QToolButton*>(QString::fromUtf8(name)); }

    TIniSettingsScope FSettings;
    TScriptedDialogsScope FDialogs;
    std::unique_ptr<TDataModule1> FModule;
    std::unique_ptr<TfrmMain> FWindow;
};

TEST_F(MainWindowTest, StartsUpConnectedWithThePatientListOpen)
{
    ASSERT_TRUE(Start(FDatabase->WriteSettingsFile()));
    EXPECT_EQ(FWindow->windowTitle(), QStringLiteral("Polycyte"));
    EXPECT_TRUE(FModule->Connected());
    EXPECT_TRUE(FModule->InTransaction());
    EXPECT_TRUE(FModule->IBQPacList.Active());
    ASSERT_TRUE(IniSettings);
    EXPECT_DOUBLE_EQ(IniSettings->GetPixelToMM(), 0.0014);
    EXPECT_TRUE(FDialogs->Shown().isEmpty());
    // Every run starts with the auxiliary camera mirrored top-bottom and nothing else mirrored.
    EXPECT_TRUE(FWindow->AuxCamFlipVertical());
    EXPECT_FALSE(FWindow->AuxCamFlipHorizontal());
    EXPECT_FALSE(FWindow->MainCamFlipHorizontal());
}

// A database stamped by a newer program is never written by this one: start-up stops with both versions named
// and the connection closed, so no window can write to it either.
TEST_F(MainWindowTest, HardeningTwoADatabaseOfANewerProgramIsNotOpenedForWriting)
{
    FDatabase->Execute({QStringLiteral("update DB_INFO set DB_VERSION = '9.0.0.0'")});
    EXPECT_FALSE(Start(FDatabase->WriteSettingsFile()));
    FDatabase->Execute({QStringLiteral("update DB_INFO set DB_VERSION = '1.9.0.0'")});
    EXPECT_EQ(FWindow->StartupState(), TfrmMain::TStartup::Failed);
    EXPECT_FALSE(FModule->Connected());
    ASSERT_FALSE(FDialogs->Shown().isEmpty());
    EXPECT_EQ(FDialogs->Shown().last().kind, TScriptedDialogs::TKind::Error);
    EXPECT_TRUE(FDialogs->LastText().contains(QStringLiteral("9.0.0.0")) &&
                FDialogs->LastText().contains(QStringLiteral("1.9.0.0")))
        << FDialogs->LastText().toStdString();
}

// A database client that takes SIGTERM, SIGINT and SIGHUP over as it attaches (this machine's does not, so the
// seam does it) gets them back: the program's own handlers are there once start-up has connected.
TEST_F(MainWindowTest, HardeningTwoTheSignalHandlersAreTheProgramsAgainAfterConnecting)
{
    TTerminationSignals terminations;
    std::map<int, void (*)(int)> own;
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction current = {};
        ASSERT_EQ(::sigaction(signalNumber, nullptr, &current), 0);
        own[signalNumber] = current.sa_handler;
    }
    const auto foreign = [](int) {};
    TDataModule1::AfterConnect = [&] {
        struct sigaction action = {};
        action.sa_handler = foreign;
        sigemptyset(&action.sa_mask);
        for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
            ::sigaction(signalNumber, &action, nullptr);
    };
    const bool started = Start(FDatabase->WriteSettingsFile());
    TDataModule1::AfterConnect = nullptr;
    ASSERT_TRUE(started);
    for (const auto& [signalNumber, handler] : own) {
        struct sigaction current = {};
        ASSERT_EQ(::sigaction(signalNumber, nullptr, &current), 0);
        EXPECT_EQ(current.sa_handler, handler) << "signal " << signalNumber;
        EXPECT_NE(current.sa_handler, static_cast<void (*)(int)>(foreign)) << "signal " << signalNumber;
    }
}

// A child window that closes itself leaves no empty frame behind in the workstation.
TEST_F(MainWindowTest, FitAndFinishAClosedWindowLeavesNoEmptyFrame)
{
    ASSERT_TRUE(Start(FDatabase->WriteSettingsFile()));
    auto* area = FWindow->findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr);
    QPointer<QWidget> child = new QWidget;
    FWindow->AddChildWindow(child);
    ASSERT_EQ(area->subWindowList().size(), 1);
    child->close();
    EXPECT_TRUE(WaitUntil([&] { return child.isNull() && area->subWindowList().isEmpty(); }));
}

// The hidden items keep their shortcuts: Ctrl+C opens calibration and Ctrl+E the examinations, from the main
// window; a text field with the focus keeps its own Ctrl+C.
TEST_F(MainWindowTest, FitAndFinishTheHiddenItemsShortcutsWork)
{
    ASSERT_TRUE(Start(FDatabase->WriteSettingsFile()));
    int calibrations = 0, browsers = 0;
    FWindow->SetOpener(TfrmMain::TCommand::Calibration, [&] { ++calibrations; });
    FWindow->SetOpener(TfrmMain::TCommand::ExaminationBrowser, [&] { ++browsers; });
    FWindow->activateWindow();
    QApplication::setActiveWindow(FWindow.get());
    QTest::keyClick(FWindow.get(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(FWindow.get(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(calibrations, 1);
    EXPECT_EQ(browsers, 1);

    auto* field = new QLineEdit(QStringLiteral("texto"));
    FWindow->AddChildWindow(field);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(calibrations, 1) << "Ctrl+C in a text field copies";
}

TEST_F(MainWindowTest, ABadSettingsFileIsReportedAndNothingConnects)
{
    const QString path = FDatabase->WriteSettingsFile(QStringLiteral("broken.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QString text = QString::fromUtf8(file.readAll()).replace(QStringLiteral("maxFrames=300\n"), QString());
    file.resize(0);
    file.write(text.toUtf8());
    file.close();

    EXPECT_FALSE(Start(path));
    EXPECT_EQ(FWindow->StartupState(), TfrmMain::TStartup::Failed);
    EXPECT_TRUE(FWindow->isVisible());
    EXPECT_FALSE(FModule->Connected());
    ASSERT_EQ(FDialogs->Shown().size(), 1);
    EXPECT_EQ(FDialogs->Shown()[0].kind, TScriptedDialogs::TKind::Error);
    EXPECT_TRUE(FDialogs->LastText().contains(QStringLiteral("[CAPTURE] maxFrames")))
        << FDialogs->LastText().toStdString();
}

// The message names the database reached for: the settings' path, or with an empty path the file
// Database/Polycyte.FDB beside the program (its folders in any case).
TEST_F(MainWindowTest, AnUnreachableServerIsReportedWithTheDatabaseAndTheClientsMessage)
{
    struct TCase {
        QString path;
        QString named;
    };
    const TCase cases[] = {
        {FDatabase->Path(), FDatabase->Path()},
        {QString(), QCoreApplication::applicationDirPath() + QStringLiteral("/Database/Polycyte.FDB")},
    };
    for (const TCase& c : cases) {
        const QString settings = FDatabase->WriteSettingsFile(QStringLiteral("noserver.ini"));
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Port 1 on the loopback: nothing listens there, like a stopped server.
        const QString text =
            QString::fromUtf8(file.readAll())
                .replace(QRegularExpression(QStringLiteral("\nhost=[^\n]*")), QStringLiteral("\nhost=127.0.0.1/1"))
                .replace(QRegularExpression(QStringLiteral("\npath=[^\n]*")), QStringLiteral("\npath=") + c.path);
        file.resize(0);
        file.write(text.toUtf8());
        file.close();

        FDialogs->Clear();
        EXPECT_FALSE(Start(settings));
        EXPECT_FALSE(FModule->Connected());
        EXPECT_FALSE(FModule->IBQPacList.Active());
        ASSERT_EQ(FDialogs->Shown().size(), 1);
        const QString heading = QStringLiteral("Não foi possível conectar ao banco de dados \"127.0.0.1/1:%1\".\n\n");
        EXPECT_TRUE(FDialogs->LastText().startsWith(heading.arg(c.named), Qt::CaseInsensitive))
            << FDialogs->LastText().toStdString();
        EXPECT_TRUE(FDialogs->LastText().contains(QStringLiteral("network request")))
            << FDialogs->LastText().toStdString();

        // Without the database the registers and examinations stay closed, and the status line says why.
        for (TfrmMain::TCommand command :
             {TfrmMain::TCommand::Patient, TfrmMain::TCommand::Doctor, TfrmMain::TCommand::About})
            FWindow->SetOpener(command, [] {});
        EXPECT_FALSE(Action("mnuPaciente")->isEnabled());
        EXPECT_FALSE(Action("mnuMedico")->isEnabled());
        EXPECT_FALSE(Button("SpeedButton2")->isEnabled());
        EXPECT_TRUE(Action("mnuSobre")->isEnabled());
        const QString state = FWindow->findChild<QLabel*>(QStringLiteral("lblDatabaseState"))->text();
        EXPECT_TRUE(state.startsWith(QStringLiteral("Sem conexão com o banco de dados \"127.0.0.1/1:%1\"").arg(c.named),
                                     Qt::CaseInsensitive))
            << state.toStdString();
    }
}

TEST_F(MainWindowTest, CommandsWithoutTheirWindowStayDisabled)
{
    ASSERT_TRUE(Start(FDatabase->WriteSettingsFile()));
    for (const char* name : {"mnuMedico", "mnuPaciente", "mnuNovoExame", "mnuReverExame", "mnuSistema", "mnuSobre"})
        EXPECT_FALSE(Action(name)->isEnabled()) << name;
    for (const char* name : {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4"})
        EXPECT_FALSE(Button(name)->isEnabled()) << name;
    EXPECT_TRUE(Action("mnuSair")->isEnabled());
    EXPECT_FALSE(Action("mnuExame")->isVisible());
    EXPECT_FALSE(Action("mnuCalibracao")->isVisible());
    EXPECT_FALSE(Action("mnuBackup")->isVisible());
    EXPECT_EQ(Action("mnuMedico")->shortcut(), QKeySequence(QStringLiteral("Ctrl+M")));
    EXPECT_EQ(Action("mnuMedico")->statusTip(), QStringLiteral("Acessa opções de gerenciamento de médico(s)"));
    EXPECT_EQ(Action("mnuNovoExame")->statusTip(), QStringLiteral("Inicia um novo exame"));
}

TEST_F(MainWindowTest, DisableAndEnableSwitchTheSevenMenuCommandsOnly)
{
    ASSERT_TRUE(Start(FDatabase->WriteSettingsFile()));
    int opened = 0;
    FWindow->SetOpener(TfrmMain::TCommand::Patient, [&] { ++opened; });
    EXPECT_TRUE(Action("mnuPaciente")->isEnabled());
    EXPECT_TRUE(Button("SpeedButton2")->isEnabled());

    Button("SpeedButton2")->click();
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(Action("mnuPaciente")->isEnabled());
    EXPECT_FALSE(Action("mnuSair")->isEnabled());
    EXPECT_TRUE(Button("SpeedButton2")->isEnabled()); // command buttons are never disabled

    FWindow->EnableMainMenu();
    EXPECT_TRUE(Action("mnuPaciente")->isEnabled());
    EXPECT_TRUE(Action("mnuSair")->isEnabled());
    EXPECT_FALSE(Action("mnuMedico")->isEnabled());
}

TEST_F(MainWindowTest, AnOpenExaminationWindowRefusesTheOtherExaminationCommands)
{
    ASSERT_TRUE(Start(FDatabase->WriteSettingsFile()));
    QPointer<QWidget> examination;
    FWindow->SetOpener(TfrmMain::TCommand::NewExamination, [&] {
        examination = new QWidget;
        examination->setObjectName(QStringLiteral("frmExamination"));
        FWindow->AddChildWindow(examination);
    });
    int reviews = 0;
    FWindow->SetOpener(TfrmMain::TCommand::ReviewExamination, [&] { ++reviews; });

    EXPECT_FALSE(FWindow->IsFormOpen(QStringLiteral("frmExamination")));
    Button("SpeedButton3")->click();
    EXPECT_TRUE(FWindow->IsFormOpen(QStringLiteral("frmExamination")));

    Button("SpeedButton3")->click();
    Button("SpeedButton4")->click();
    EXPECT_EQ(reviews, 0);
    ASSERT_EQ(FDialogs->Shown().size(), 2);
    EXPECT_EQ(FDialogs->Shown()[0].kind, TScriptedDialogs::TKind::Information);
    EXPECT_EQ(FDialogs->Shown()[0].text, QStringLiteral("A tela de novo exame já está ativa"));
    EXPECT_EQ(FDialogs->Shown()[1].text, QStringLiteral("Fechar tela de Exame que está ativa"));

    examination->parentWidget()->close(); // the child window's frame
    ASSERT_TRUE(WaitUntil([&] { return examination.isNull(); }));
    EXPECT_FALSE(FWindow->IsFormOpen(QStringLiteral("frmExamination")));
    Button("SpeedButton4")->click();
    EXPECT_EQ(reviews, 1);
}

TEST_F(MainWindowTest, SairAsksBeforeEnding)
{
    ASSERT_TRUE(Start(FDatabase->WriteSettingsFile()));
    FDialogs->Answer(false);
    Action("mnuSair")->trigger();
    EXPECT_TRUE(FWindow->isVisible());
    ASSERT_EQ(FDialogs->Shown().size(), 1);
    EXPECT_EQ(FDialogs->Shown()[0].kind, TScriptedDialogs::TKind::Question);
    EXPECT_EQ(FDialogs->Shown()[0].caption, QStringLiteral("Aviso"));
    EXPECT_EQ(FDialogs->Shown()[0].text, QStringLiteral("Deseja sair do programa ?"));

    FDialogs->Answer(true);
    Action("mnuSair")->trigger();
    EXPECT_FALSE(FWindow->isVisible());
}

TEST_F(MainWindowTest, SpaceTogglesTheMaintenancePanelAndADoubleClickHidesIt)
{
    ASSERT_TRUE(Start(FDatabase->WriteSettingsFile()));
    auto* panel = FWindow->findChild<QFrame*>(QStringLiteral("pnlMaintenance"));
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->isVisible());
    QTest::keyClick(FWindow.get(), Qt::Key_Space);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(FWindow->findChild<QLabel*>(QStringLiteral("lblFlipHeading"))->text(),
              QStringLiteral("Câmera Auxiliar             Câmera Principal"));
    QTest::keyClick(FWindow.get(), Qt::Key_Space);
    EXPECT_FALSE(panel->isVisible());
    QTest::keyClick(FWindow.get(), Qt::Key_Space);
    QTest::mouseDClick(panel, Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());

    // The flags are read from the check boxes each time.
    FWindow->findChild<QCheckBox*>(QStringLiteral("Chk_PrinFlip_Horizontal"))->setChecked(true);
    EXPECT_TRUE(FWindow->MainCamFlipHorizontal());
}

// "Ajuda do Polycyte" from the main window.
class HelpWindowMainTest : public MainWindowTest {
protected:
    QList<QMdiSubWindow*> HelpFrames() const
    {
        QList<QMdiSubWindow*> frames;
        for (QMdiSubWindow* frame : FWindow->findChild<QMdiArea*>()->subWindowList()) {
            if (frame->widget() && frame->widget()->objectName() == QLatin1String("frmHelp"))
                frames << frame;
        }
        return frames;
    }
};

// Without the old help file, the manual built beside the program opens in the help window, a child window of the
// workstation, and nothing is asked of the desktop; a second click brings that same window forward.
TEST_F(HelpWindowMainTest, TheHelpCommandOpensTheManualInsideAndASecondClickBringsItForward)
{
    ASSERT_TRUE(Start(FDatabase->WriteSettingsFile()));
    QTemporaryDir withoutHelp;
    QStringList desktop;
    DesktopServices::TDocumentOpenerScope viewer([&](const QString& path) {
        desktop << path;
        return true;
    });
    TWorkingDirectoryScope workingDirectory(withoutHelp.path());
    Action("mnuAjuda")->trigger();
    EXPECT_TRUE(desktop.isEmpty()) << desktop.join(' ').toStdString();
    EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString();
    ASSERT_EQ(HelpFrames().size(), 1);
    QPointer<TfrmHelp> help = TfrmHelp::OpenWindow();
    ASSERT_TRUE(help);
    EXPECT_EQ(HelpFrames()[0]->widget(), help.data());
    auto* browser = help->findChild<QTextBrowser*>(QStringLiteral("brwPage"));
    EXPECT_EQ(browser->source(), QUrl::fromLocalFile(QFileInfo(QCoreApplication::applicationDirPath() +
                                                               QStringLiteral("/manual/index.html"))
                                                         .canonicalFilePath()));

    // Another child window comes in front; the second click brings the help back, still the one window.
    auto* other = new QLabel(QStringLiteral("outra janela"));
    FWindow->AddChildWindow(other);
    FWindow->findChild<QMdiArea*>()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(other->parentWidget()));
    HelpFrames()[0]->showMinimized();
    Action("mnuAjuda")->trigger();
    ASSERT_EQ(HelpFrames().size(), 1);
    EXPECT_EQ(HelpFrames()[0]->widget(), help.data());
    EXPECT_FALSE(HelpFrames()[0]->isMinimized());
    EXPECT_EQ(FWindow->findChild<QMdiArea*>()->activeSubWindow(), HelpFrames()[0]);
    EXPECT_TRUE(desktop.isEmpty());
    EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString();

    // Closed, it goes; the next click opens a new one.
    HelpFrames()[0]->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(help);
    Action("mnuAjuda")->trigger();
    EXPECT_EQ(HelpFrames().size(), 1);
}

// The help file of an older installation in the working directory still goes to the desktop, which alone can
// open it; a desktop without a viewer for it is said in a message. No help window opens then.
TEST_F(HelpWindowMainTest, TheOldHelpFileStillGoesToTheDesktop)
{
    ASSERT_TRUE(Start(FDatabase->WriteSettingsFile()));
    QTemporaryDir withHelp;
    const QString chm = withHelp.filePath(QStringLiteral("AjudaPolycyte.chm"));
    QFile(chm).open(QIODevice::WriteOnly);
    for (const bool viewerAccepts : {true, false}) {
        QStringList opened;
        DesktopServices::TDocumentOpenerScope viewer([&](const QString& path) {
            opened << path;
            return viewerAccepts;
        });
        FDialogs->Clear();
        {
            TWorkingDirectoryScope workingDirectory(withHelp.path());
            Action("mnuAjuda")->trigger();
        }
        EXPECT_EQ(opened, QStringList{QFileInfo(chm).absoluteFilePath()});
        ASSERT_EQ(FDialogs->Shown().size(), viewerAccepts ? 0 : 1) << FDialogs->LastText().toStdString();
        if (!viewerAccepts) {
            EXPECT_EQ(FDialogs->Shown()[0].kind, TScriptedDialogs::TKind::Warning);
            EXPECT_TRUE(FDialogs->LastText().contains(chm)) << FDialogs->LastText().toStdString();
            EXPECT_TRUE(FDialogs->LastText().contains(QStringLiteral("não há programa para abri-la")));
        }
        EXPECT_TRUE(HelpFrames().isEmpty());
    }
}

// Without the old help file and without the manual, the message names both places looked at.
TEST(HelpDocumentTest, TheOldHelpFileComesFirstThenTheManual)
{
    QTemporaryDir working;
    QTemporaryDir program;
    const QString chm = working.filePath(QStringLiteral("AjudaPolycyte.chm"));
    const QString index = program.filePath(QStringLiteral("manual/index.html"));
    EXPECT_EQ(HelpDocument::Locate(working.path(), program.path()), QString());
    ASSERT_TRUE(QDir(program.path()).mkpath(QStringLiteral("manual")));
    QFile(index).open(QIODevice::WriteOnly);
    EXPECT_EQ(HelpDocument::Locate(working.path(), program.path()), index);
    QFile(chm).open(QIODevice::WriteOnly);
    EXPECT_EQ(HelpDocument::Locate(working.path(), program.path()), chm);
    // A folder of that name is no help file.
    QFile::remove(chm);
    ASSERT_TRUE(QDir(working.path()).mkdir(QStringLiteral("AjudaPolycyte.chm")));
    EXPECT_EQ(HelpDocument::Locate(working.path(), program.path()), index);
    EXPECT_FALSE(HelpDocument::IsLegacyHelpFile(index));
    EXPECT_TRUE(HelpDocument::IsLegacyHelpFile(chm));
}

TEST_F(MainWindowTest, AlterTableLetsTheCpfBeEmptyAndCanRunTwice)
{
    // A database of the first form: CPF required and unique.
    TTestDatabase legacy(DatabaseCreator::TSchemaForm::Legacy);
    ASSERT_TRUE(Start(legacy.WriteSettingsFile()));

    auto* alterTable = FWindow->findChild<QPushButton*>(QStringLiteral("Btn_Pac_1"));
    alterTable->click();
    alterTable->click();
    EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString();
    EXPECT_TRUE(FModule->IBQPacList.Active());

    // Two patients without a CPF are now accepted.
    legacy.Execute({QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (1, 'Ana')"),
                    QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (2, 'Bia')")});
}

} // namespace
