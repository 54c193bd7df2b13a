// The main window's commands "S&istema", "&Calibração" and "&Sobre" open their windows, at most one
// configuration dialog at a time, and give the menu back when those windows close.
#include "CameraTestSupport.h"
#include "HelpWindow.h"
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
#include "UfrmUsers.h"
#include "UserAccounts.h"
#include "VideoSourceFactory.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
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

// "S&istema", "&Usuários" and the help open at a useful size, centred in the workstation's child-window area, the
// list of accounts with every column as wide as its texts; in a workstation too small for that, they fill what there
// is.
TEST(SystemWindowsPlacement, SystemWindowsOpenCentredAtAUsefulSizeWithWholeColumns)
{
    TIniSettingsScope settings;
    TScriptedDialogsScope dialogs;
    TTestDatabase database;
    {
        TAccount account;
        account.Login = QStringLiteral("maria.aparecida");
        account.Name = QStringLiteral("Maria Aparecida dos Santos Conceição de Albuquerque");
        account.Role = TRole::Administrator;
        TUserAccounts(*database.Connect())
            .Create(account, QStringLiteral("senha-longa-1"), TSessionUser::WithoutLogin());
    }
    QTemporaryDir manual;
    for (const auto& [name, html] :
         {std::pair{"index.html", "<html><body><main><h1>Manual</h1><ol><li><a "
                                  "href=\"a.html\">A</a></li></ol></main></body></html>"},
          std::pair{"a.html", "<html><body><main><h1>A</h1><p>Texto.</p></main></body></html>"}}) {
        QFile page(manual.filePath(QLatin1String(name)));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(html);
    }
    TDataModule1 module;
    TfrmMain main(module, database.WriteSettingsFile());
    QSignalSpy started(&main, &TfrmMain::StartupFinished);
    main.resize(1400, 1000);
    main.show();
    ASSERT_TRUE(started.wait(10000));
    InstallSystemOpeners(main, module);
    QWidget* room = main.findChild<QMdiArea*>()->viewport();

    // In a roomy workstation the window opens at least at its useful size with nothing squeezed; in a small one it
    // takes the whole room rather than hide its buttons beyond it. Centred either way.
    const auto check = [&](QWidget* window, QSize useful, const char* what) {
        ASSERT_NE(window, nullptr) << what;
        QWidget* frame = window->parentWidget();
        const QRect area = room->rect();
        EXPECT_GE(frame->width(), std::min(useful.width(), area.width())) << what;
        EXPECT_GE(frame->height(), std::min(useful.height(), area.height())) << what;
        EXPECT_LE(frame->width(), area.width()) << what;
        EXPECT_LE(frame->height(), area.height()) << what;
        if (area.width() > useful.width() && area.height() > useful.height()) {
            EXPECT_GE(window->width(), window->minimumSizeHint().width()) << what;
            EXPECT_GE(window->height(), window->minimumSizeHint().height()) << what;
        }
        EXPECT_LE(std::abs(frame->geometry().center().x() - area.center().x()), 1) << what;
        EXPECT_LE(std::abs(frame->geometry().center().y() - area.center().y()), 1) << what;
    };
    const auto action = [&](const char* name) { return main.findChild<QAction*>(QString::fromLatin1(name)); };

    for (const QSize workstation : {QSize(1400, 1000), QSize(640, 420)}) {
        main.resize(workstation);
        QCoreApplication::processEvents();
        action("mnuSistema")->trigger();
        QPointer<TfrmCfgCamCap> configuration = TfrmCfgCamCap::OpenDialog();
        check(configuration, TfrmCfgCamCap::kUsefulSize, "Configuração");
        configuration->close();
        ASSERT_TRUE(WaitUntil([&] { return !configuration; }));

        action("mnuUsuarios")->trigger();
        QPointer<TfrmUsers> users = main.findChild<TfrmUsers*>();
        check(users, QSize(TfrmUsers::kUsefulWidth, TfrmUsers::kUsefulHeight), "Usuários");
        if (workstation.width() > TfrmUsers::kUsefulWidth) {
            QTableWidget* grid = users->grdUsers;
            ASSERT_EQ(grid->rowCount(), 1);
            QList<int> shown;
            for (int column = 0; column < grid->columnCount(); ++column)
                shown << grid->columnWidth(column);
            // Sized to their texts anew, no column would grow: none was cut.
            grid->resizeColumnsToContents();
            for (int column = 0; column < grid->columnCount(); ++column)
                EXPECT_GE(shown[column], grid->columnWidth(column)) << column;
            EXPECT_LE(grid->horizontalHeader()->length(), grid->viewport()->width()) << "every column in view";
        }
        users->close();
        ASSERT_TRUE(WaitUntil([&] { return !users; }));

        QPointer<TfrmHelp> help = TfrmHelp::Open(main, manual.filePath(QStringLiteral("index.html")));
        check(help, TfrmHelp::kUsefulSize, "Ajuda");
        help->close();
        ASSERT_TRUE(WaitUntil([&] { return !help; }));
    }
    EXPECT_TRUE(dialogs->Shown().isEmpty()) << dialogs->LastText().toStdString();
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
    // Refused by the opener itself, before the window is made, in the words every refused command uses.
    EXPECT_EQ(dialogs->LastText(), QStringLiteral("Somente um administrador pode abrir a auditoria."));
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
