// The main window: the frame of the workstation with its menus, command buttons, child windows and the
// hidden maintenance panel; it loads the settings and connects the database when first shown.
#pragma once

#include "SessionUser.h"
#include "UBIniSettings.h"
#include "Shell.h"
#include "WorkstationStatus.h"

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QMdiArea;
class QPushButton;
class QShortcut;
class QToolButton;
class TDataModule1;
class TIdleWatch;
class TSessionGate;
class TStatusLine;

class TfrmMain : public QMainWindow, public TShell {
    Q_OBJECT

public:
    // The commands whose windows the main window opens. The first six and Audit are disabled together by
    // DisableMainMenu; ExaminationBrowser and Calibration are hidden menu items. Audit is the menu item
    // "actAuditoria" ("&Auditoria", under "&Configurações").
    enum class TCommand {
        Doctor,
        Patient,
        NewExamination,
        ReviewExamination,
        System,
        About,
        ExaminationBrowser,
        Calibration,
        Users,
        Audit
    };
    static constexpr int kCommandCount = 10;

    enum class TStartup { NotStarted, Running, Done, Failed };

    // settingsFile: the settings file to load at start-up (the one beside the program by default).
    explicit TfrmMain(TDataModule1& dataModule, QString settingsFile = QString());
    ~TfrmMain() override;

    // Disables the menu commands from "&Médico" to "&Sair" and "&Auditoria"; the command buttons stay as they are.
    void DisableMainMenu() override;
    // Enables them again (a command whose window the program does not have yet stays disabled).
    void EnableMainMenu() override;
    // True when a window of the program has that object name; the most recently created are looked at first.
    bool IsFormOpen(const QString& name) const override;

    // Gives a command the function that opens its window; until then the command stays disabled.
    void SetOpener(TCommand command, std::function<void()> opener);
    // The function a command opens its window with (empty when it has none); it checks the session's right itself.
    std::function<void()> Opener(TCommand command) const { return FOpeners[static_cast<int>(command)]; }

    // Shows a window as a child window inside the main window; it is destroyed when closed.
    void AddChildWindow(QWidget* window) override;

    bool ProgramEnding() const override { return FEnding; }
    // Ends the program for the system (a logout, a shutdown, a signal): unsaved examinations are kept for the next
    // start first (a failure to keep one is said in a message box), then no window asks anything (messages go to
    // the error output) and the examination windows close first.
    void CloseForTermination();

    // The camera mirror flags of the maintenance panel, read each time an examination window opens.
    bool MainCamFlipHorizontal() const override;
    bool AuxCamFlipVertical() const override;
    bool AuxCamFlipHorizontal() const override;

    TStartup StartupState() const { return FStartup; }

    // Locks the session as the idle watch does: the windows are covered and stay open until the same account
    // gives its password; giving up ends the program as a shutdown does (the examination is kept for the next
    // start).
    void LockSession();
    // "Trocar usuário": with no window open, ends the session and asks for the next login.
    void SwitchUser();
    // The settings were written by a window (the configuration dialog): what the main window holds from them takes
    // the new values at once, the idle lock's time among them.
    void SettingsSaved();

    // When start-up could not reach the database: asks for the server, the file and the account, writes them into
    // the settings and starts again. False when nothing was written (the person gave up, or it was refused).
    bool ChooseConnection();

    // Asks the administrator for the instrument's port and the cameras, or demonstration mode, and writes the
    // answer into the settings; message: why it asks. True when a choice was written.
    bool ChooseInstrument(const QString& message);

    // Ends the program as "&Sair" does once the operator said yes: the child windows close first (cameras and
    // link stop), then the main window; the data module commits when it goes.
    // The question of the lock screen's "Cancelar": it promises to keep an open examination only when it can.
    QString EndWhileLockedQuestion() const;
    // The child windows that hold work not saved.
    QList<IKeepsUnsavedWork*> WindowsWithUnsavedWork() const;
    void CloseProgram();

signals:
    // Emitted when start-up ends, successfully or not.
    void StartupFinished(bool succeeded);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    QWidget* BuildHomePanel();
    QFrame* BuildMaintenancePanel();
    void ApplyLook();

    void RunStartup();
    void FinishStartup();
    // With logins: brings the database to the current form and asks for the login; false when nobody logged in.
    bool OpenSession();
    // The session's gate, connecting each person as themselves where they log in to the server.
    TSessionGate Gate();
    void ShowSessionUser();
    // A workstation without an instrument port: the administrator chooses one (or demonstration mode); anyone
    // else is told that an administrator must.
    void CheckInstrumentPort();
    // Before an examination opens: true when a port is set (an administrator may set it there and then);
    // otherwise the person has been told why not, once.
    bool InstrumentPortSet();

    // reason: why the database is not connected, for the status line.
    void FailStartup(const QString& reason);

    // True when the command has its window and can open it now (the database commands need the connection).
    bool Available(TCommand command) const;
    void RunCommand(TCommand command);
    void SairClick();
    void AjudaClick();
    void Btn_Pac_1Click();
    // Shows or hides the maintenance panel; only an administrator may see it.
    void ToggleMaintenance();

    // The lock covers every window of the program, the main window and each top-level one (previews, dialogs, the
    // help), each under a cover of its own, so nothing stays readable behind the unlock prompt; windows opened
    // meanwhile are covered when looked at again.
    void CoverWindows();
    void UncoverWindows();

    TDataModule1& FDataModule;
    QString FSettingsFile;
    TStartup FStartup = TStartup::NotStarted;
    QMdiArea* FMdiArea = nullptr;
    QFrame* FMaintenance = nullptr;
    std::array<QAction*, kCommandCount> FActions{};
    std::array<QShortcut*, kCommandCount> FShortcuts{}; // the keys of the hidden items, kept by the window
    std::array<std::function<void()>, kCommandCount> FOpeners{};
    bool FEnding = false;
    QAction* FSair = nullptr;
    QAction* FInstrument = nullptr; // "Instrumento e câmeras", for administrators
    QLabel* FDatabaseState = nullptr;
    QString FDatabaseName;
    TDatabaseFacts FDatabase; // what the status line says of the database
    TStatusLine* FStatusLine = nullptr;
    QCheckBox* FPrinFlipHorizontal = nullptr;
    QCheckBox* FAuxFlipVert = nullptr;
    QCheckBox* FAuxFlipHorizontal = nullptr;
    QAction* FTrocarUsuario = nullptr;
    QLabel* FSessionUser = nullptr;
    QWidget* FLockCover = nullptr;
    QList<QPointer<QWidget>> FWindowCovers; // the covers of the top-level windows while locked
    QAction* FConnection = nullptr;         // "Conexão com o banco de dados", while start-up could not connect
    // Each person logs in to the database server with a login of their own: the login connects, to this database.
    bool FPersonalLogins = false;
    QString FServerPath;
    TDatabaseConnection FServerConnection;
    TSessionUser FUserWithoutLogin;         // the data module's user, kept for a workstation without logins
    TIdleWatch* FIdleWatch = nullptr;
    bool FLocked = false;
};
