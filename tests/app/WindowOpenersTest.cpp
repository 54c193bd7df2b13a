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
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

TEST(WindowOpenersTest, ThePatientRegisterOpensFromTheMainWindowAndEnablesItsMenuWhenClosed)
{
    TIniSettingsScope settings; // loaded by the main window's start-up
    TScriptedDialogsScope FDialogs;
    TTestDatabase database;
    TDataModule1 module;
    TfrmMain main(module, database.WriteSettingsFile());
    QSignalSpy started(&main, &TfrmMain::StartupFinished);
    main.show();
    ASSERT_TRUE(started.wait(10000));
    InstallRecordOpeners(main, module);
    QAction* patients = main.findChild<QAction*>(QStringLiteral("mnuPaciente"));
    QAction* doctors = main.findChild<QAction*>(QStringLiteral("mnuMedico"));
    ASSERT_TRUE(patients->isEnabled());
    ASSERT_TRUE(doctors->isEnabled());

    patients->trigger();
    ASSERT_TRUE(main.IsFormOpen(QStringLiteral("frmPatientManager")));
    EXPECT_FALSE(doctors->isEnabled());
    auto* window = main.findChild<TfrmPatientManager*>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->parentWidget()->isMaximized());
    QTest::mouseClick(window->findChild<QToolButton*>(QStringLiteral("SpeedButton1")), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !main.IsFormOpen(QStringLiteral("frmPatientManager")); }, 2000));
    EXPECT_TRUE(doctors->isEnabled());

    main.findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->click(); // "Médicos"
    ASSERT_TRUE(main.IsFormOpen(QStringLiteral("frmDoctorManager")));
    EXPECT_FALSE(patients->isEnabled());
    EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString();
}

} // namespace
