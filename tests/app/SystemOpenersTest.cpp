// The main window's commands "S&istema", "&Calibração" and "&Sobre" open their windows, at most one
// configuration dialog at a time, and give the menu back when those windows close.
#include "CameraTestSupport.h"
#include "RecordWindows.h"
#include "ScriptedDialogs.h"
#include "ScriptedVideoSource.h"
#include "TestDatabase.h"
#include "UFrmCalibracao.h"
#include "UfrmAbout.h"
#include "UfrmAuditoria.h"
#include "UfrmCfgCamCap.h"
#include "UfrmDataModule.h"
#include "UfrmMain.h"
#include "VideoSourceFactory.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

namespace {

TEST(ConfigurationMenuTest, SystemCalibrationAndAboutOpenFromTheMainWindow)
{
    TIniSettingsScope settings; // loaded by the main window's start-up
    TScriptedDialogsScope dialogs;
    TVideoSourceMakerScope cameras([](TCameraRole) { return std::make_unique<TScriptedVideoSource>(); });
    TTestDatabase database;
    const QString settingsFile = database.WriteSettingsFile();
    // No instrument: the About box must not reach a simulator some other program has started.
    TBIniSettings::WriteValue(settingsFile, QStringLiteral("Str"), false,
                              database.Folder() + QStringLiteral("/sem.tty"), QStringLiteral("comPort"),
                              QStringLiteral("HARDWARE"));
    TDataModule1 module;
    TfrmMain main(module, settingsFile);
    QSignalSpy started(&main, &TfrmMain::StartupFinished);
    main.show();
    ASSERT_TRUE(started.wait(10000));
    InstallSystemOpeners(main, module);
    const auto action = [&](const char* name) { return main.findChild<QAction*>(QString::fromLatin1(name)); };
    ASSERT_TRUE(action("mnuSistema")->isEnabled());

    // "S&istema": one dialog; the command again brings it forward over the calibration window opened after it
    // ("&Calibração" leaves the menu as it is) instead of opening a second one.
    action("mnuSistema")->trigger();
    QPointer<TfrmCfgCamCap> dialog = TfrmCfgCamCap::OpenDialog();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(action("mnuSobre")->isEnabled());
    action("mnuCalibracao")->trigger();
    QPointer<TfrmCalibration> calibration = main.findChild<TfrmCalibration*>();
    ASSERT_TRUE(calibration);
    EXPECT_TRUE(calibration->isVisible());
    auto* area = main.findChild<QMdiArea*>();
    EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).last(), calibration->parentWidget());
    // The menu keeps the command disabled while the dialog is up; should it be reached all the same, it only
    // brings the open dialog forward.
    EXPECT_FALSE(action("mnuSistema")->isEnabled());
    action("mnuSistema")->setEnabled(true);
    action("mnuSistema")->trigger();
    EXPECT_EQ(main.findChildren<TfrmCfgCamCap*>().size(), 1);
    EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).last(), dialog->parentWidget());
    calibration->close();
    ASSERT_TRUE(WaitUntil([&] { return !calibration; }));
    EXPECT_FALSE(action("mnuSobre")->isEnabled()) << "the dialog is still open";

    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !dialog; }));
    EXPECT_TRUE(action("mnuSobre")->isEnabled());
    action("mnuSistema")->trigger();
    dialog = TfrmCfgCamCap::OpenDialog();
    ASSERT_TRUE(dialog) << "a fresh dialog after the first was closed";
    dialog->close();
    ASSERT_TRUE(WaitUntil([&] { return !dialog; }));

    // "&Sobre": a modal box; once it is closed the menu is back.
    bool seen = false;
    QTimer::singleShot(0, [&] {
        if (auto* about = qobject_cast<TfrmAbout*>(QApplication::activeModalWidget())) {
            seen = true;
            about->accept();
        }
    });
    action("mnuSobre")->trigger();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(action("mnuSobre")->isEnabled());
    EXPECT_TRUE(action("mnuSistema")->isEnabled());
}

// "&Auditoria" under "&Configurações" opens the audit window to a role that may administer and gives the menu back
// when it closes; any other role is told why and has the menu back at once.
TEST(AuditMenu, AuditoriaOpensTheAuditWindowForAnAdministratorOnly)
{
    TIniSettingsScope settings;
    TScriptedDialogsScope dialogs;
    TTestDatabase database;
    TDataModule1 module;
    TfrmMain main(module, database.WriteSettingsFile());
    QSignalSpy started(&main, &TfrmMain::StartupFinished);
    main.show();
    ASSERT_TRUE(started.wait(10000));
    InstallSystemOpeners(main, module);
    auto* audit = main.findChild<QAction*>(QStringLiteral("actAuditoria"));
    ASSERT_NE(audit, nullptr);
    EXPECT_EQ(audit->text(), QStringLiteral("&Auditoria"));
    const auto menu = [&] {
        for (QAction* entry : main.menuBar()->actions())
            if (entry->menu() && entry->menu()->actions().contains(audit))
                return entry->text();
        return QString();
    };
    EXPECT_EQ(menu(), QStringLiteral("&Configurações"));
    ASSERT_TRUE(audit->isEnabled());

    TSessionUser doctor;
    doctor.Id = 2;
    doctor.Login = QStringLiteral("dra");
    doctor.Role = TRole::Doctor;
    module.User = doctor;
    audit->trigger();
    EXPECT_EQ(dialogs->LastText(), EAccessDenied(TRight::Administer, TRole::Doctor).Message());
    EXPECT_EQ(main.findChild<TfrmAuditoria*>(), nullptr);
    EXPECT_FALSE(audit->isEnabled()) << "the menu comes back without what the role may not do";
    EXPECT_TRUE(main.findChild<QAction*>(QStringLiteral("mnuSobre"))->isEnabled());

    module.User = TSessionUser::WithoutLogin();
    main.EnableMainMenu();
    ASSERT_TRUE(audit->isEnabled());
    dialogs->Clear();
    audit->trigger();
    QPointer<TfrmAuditoria> window = main.findChild<TfrmAuditoria*>();
    ASSERT_TRUE(window) << dialogs->LastText().toStdString();
    EXPECT_FALSE(audit->isEnabled());
    EXPECT_FALSE(main.findChild<QAction*>(QStringLiteral("mnuSobre"))->isEnabled());
    window->close();
    ASSERT_TRUE(WaitUntil([&] { return !window; }));
    EXPECT_TRUE(audit->isEnabled());
}

} // namespace
