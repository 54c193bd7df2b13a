// The main window's commands open the record windows as child windows, and a closing window gives the
// menu back.
#include "ProcessStateGuards.h"
#include "RecordWindows.h"
#include "ScriptedDialogs.h"
#include "TestDatabase.h"
#include "UfrmDataModule.h"
#include "UfrmMain.h"
#include "UfrmPatientManager.h"
#include "WaitUntil.h"

#include <QAction>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Opening one record window disables the other record command, and closing it enables that command
// again; the steps run in order on the same main window.
TEST(WindowOpenersTest, ThePatientRegisterOpensFromTheMainWindowAndEnablesItsMenuWhenClosed)
{
    TIniSettingsScope settings; // loaded by the main window's start-up
    TScriptedDialogsScope FDialogs;
    TTestDatabase database;
    TDataModule1 module;
    TfrmMain main(module, database.WriteSettingsFile());
    // The spy is attached before show() so that a StartupFinished emitted while or after the
    // window shows is still caught by the wait below.
    QSignalSpy started(&main, &TfrmMain::StartupFinished);
    main.show();
    ASSERT_TRUE(started.wait(10000));
    // The openers are installed only after start-up has finished; the menu checks below depend on
    // them.
    InstallRecordOpeners(main, module);
    QAction* patients = main.findChild<QAction*>(QStringLiteral("mnuPaciente"));
    QAction* doctors = main.findChild<QAction*>(QStringLiteral("mnuMedico"));
    ASSERT_TRUE(patients->isEnabled());
    ASSERT_TRUE(doctors->isEnabled());

    // Triggering opens the register at once, so IsFormOpen is checked without waiting.
    patients->trigger();
    ASSERT_TRUE(main.IsFormOpen(QStringLiteral("frmPatientManager")));
    EXPECT_FALSE(doctors->isEnabled());
    auto* window = main.findChild<TfrmPatientManager*>();
    ASSERT_NE(window, nullptr);
    // The record window sits inside a child-window frame, its parent, and that frame is shown
    // maximized.
    EXPECT_TRUE(window->parentWidget()->isMaximized());
    // The register's own SpeedButton1 closes it, but the close completes later, so the test polls
    // for up to 2 seconds before checking the menu.
    QTest::mouseClick(window->findChild<QToolButton*>(QStringLiteral("SpeedButton1")), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !main.IsFormOpen(QStringLiteral("frmPatientManager")); }, 2000));
    EXPECT_TRUE(doctors->isEnabled());

    // Clicking the main window's own button opens the doctor register just as the menu command
    // does, and locks the patient command.
    main.findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->click(); // "Médicos"
    ASSERT_TRUE(main.IsFormOpen(QStringLiteral("frmDoctorManager")));
    EXPECT_FALSE(patients->isEnabled());
    // No dialog may appear during the whole sequence; on failure the last dialog text is printed.
    EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString();
}

} // namespace

namespace {

// The launcher and the patient register hand over to each other while the doctor command stays
// disabled; then both the review command and the exam command open the browser.
TEST(WindowOpenersTest, TheExaminationCommandsOpenTheLauncherAndTheBrowser)
{
    TScriptedDialogsScope FDialogs;
    TTestDatabase database;
    TDataModule1 module;
    TfrmMain main(module, database.WriteSettingsFile());
    QSignalSpy started(&main, &TfrmMain::StartupFinished);
    main.show();
    ASSERT_TRUE(started.wait(10000));
    InstallRecordOpeners(main, module);

    main.findChild<QAction*>(QStringLiteral("mnuNovoExame"))->trigger();
    ASSERT_TRUE(main.IsFormOpen(QStringLiteral("frmExaminationManager")));
    auto* launcher = main.findChild<QWidget*>(QStringLiteral("frmExaminationManager"));
    EXPECT_TRUE(launcher->parentWidget()->isMaximized());
    // "Cadastro de pacientes" hands over to the register, whose "Novo Exame" leads back; the menu stays locked.
    QTest::mouseClick(launcher->findChild<QToolButton*>(QStringLiteral("SpeedButton1")), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !main.IsFormOpen(QStringLiteral("frmExaminationManager")); }, 2000));
    auto* registerWindow = main.findChild<TfrmPatientManager*>();
    ASSERT_NE(registerWindow, nullptr);
    // The register reached from the launcher offers its "Novo Exame" button as SpeedButton2.
    QToolButton* novoExame = registerWindow->findChild<QToolButton*>(QStringLiteral("SpeedButton2"));
    EXPECT_TRUE(novoExame->isEnabled());
    EXPECT_FALSE(main.findChild<QAction*>(QStringLiteral("mnuMedico"))->isEnabled());
    QTest::mouseClick(novoExame, Qt::LeftButton);
    // Both conditions must hold at once: the launcher is back and the register has closed itself.
    ASSERT_TRUE(WaitUntil([&] { return main.IsFormOpen(QStringLiteral("frmExaminationManager")) &&
                                       !main.IsFormOpen(QStringLiteral("frmPatientManager")); },
                          2000));
    EXPECT_FALSE(main.findChild<QAction*>(QStringLiteral("mnuMedico"))->isEnabled());
    // The windows closed on the way are destroyed, as the event loop destroys them after the click.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Windows are looked up by object name, so the reopened launcher must be the only one left;
    // this is why the deferred deletions are flushed first.
    main.findChild<QWidget*>(QStringLiteral("frmExaminationManager"))
        ->findChild<QToolButton*>(QStringLiteral("SpbSair"))
        ->click();
    ASSERT_TRUE(WaitUntil([&] { return !main.IsFormOpen(QStringLiteral("frmExaminationManager")); }, 2000));

    // The review command opens the browser; closing its frame ends it, and the exam command then
    // opens the same browser.
    main.findChild<QAction*>(QStringLiteral("mnuReverExame"))->trigger();
    ASSERT_TRUE(main.IsFormOpen(QStringLiteral("frmViewExmManager")));
    main.findChild<QWidget*>(QStringLiteral("frmViewExmManager"))->parentWidget()->close();
    ASSERT_TRUE(WaitUntil([&] { return !main.IsFormOpen(QStringLiteral("frmViewExmManager")); }, 2000));
    main.findChild<QAction*>(QStringLiteral("mnuExame"))->trigger();
    EXPECT_TRUE(main.IsFormOpen(QStringLiteral("frmViewExmManager")));
    // As in the first test, no dialog may have been shown.
    EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString();
}

} // namespace
