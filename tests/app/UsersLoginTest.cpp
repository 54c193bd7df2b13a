// Logins at the main window: the first start on a database without accounts creates its administrator, the login
// asks again after a wrong password, the role decides which commands are enabled, an idle session locks over the
// open windows and opens again for the same account only, and "Trocar usuário" hands the workstation over.
#include "LoginPrompt.h"
#include "ProcessStateGuards.h"
#include "QtPrinters.h"
#include "RecordWindows.h"
#include "ScriptedDialogs.h"
#include "ScriptedLoginPrompt.h"
#include "ServerAccounts.h"
#include "ServerLogins.h"
#include "SessionGate.h"
#include "TestDatabase.h"
#include "UBIniSettings.h"
#include "UfrmCfgCamCap.h"
#include "UfrmDataModule.h"
#include "UfrmMain.h"
#include "UfrmUsers.h"
#include "UserAccounts.h"
#include "WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <deque>
#include <gtest/gtest.h>
#include <variant>

namespace {

// Fixture for the login tests: each test gets a fresh test database, a scripted login prompt in
// place of the real one, and a main window that is built with logins on. The tests fill
// FPrompt->Answers with one entry for each prompt they expect, then check FPrompt->Asked to see
// what each prompt showed.
class UsersLogin : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture keeps a raw pointer before ownership moves into InstallLoginPrompt, so tests
        // can still script the prompt afterwards. The prompt that was installed before is handed
        // back and held in FPrevious.
        auto prompt = std::make_unique<TScriptedLoginPrompt>();
        FPrompt = prompt.get();
        FPrevious = InstallLoginPrompt(std::move(prompt));
    }
    void TearDown() override
    {
        // Teardown runs in this order because the window was built on a reference to *FModule, so
        // the window goes first. The earlier prompt is installed again last, once nothing can ask
        // the scripted one.
        FWindow.reset();
        FModule.reset();
        InstallLoginPrompt(std::move(FPrevious));
    }
    // A settings file with logins on and the idle lock after a minute.
    QString SettingsWithLogin()
    {
        // The file is edited by plain text replacement. It only changes lines that read exactly
        // "login=0" and "idleMinutes=10" with a newline on each side; any other text is left as
        // written.
        const QString path = FDatabase.WriteSettingsFile();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        // For example, "\nidleMinutes=10\n" becomes "\nidleMinutes=1\n". This is why the idle
        // watch later reports 60 * 1000 ms.
        text.replace(QStringLiteral("\nlogin=0\n"), QStringLiteral("\nlogin=1\n"));
        text.replace(QStringLiteral("\nidleMinutes=10\n"), QStringLiteral("\nidleMinutes=1\n"));
        // Truncate makes the edited text replace the whole file instead of overwriting only its
        // beginning.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        return path;
    }
    bool Start()
    {
        // The old window is dropped before its module is replaced, since it holds a reference to
        // that module. This lets a test call Start twice and log in afresh each time, as the
        // audit-trail test does.
        FWindow.reset();
        FModule = std::make_unique<TDataModule1>();
        FWindow = std::make_unique<TfrmMain>(*FModule, SettingsWithLogin());
        // Every command has a window, so only the session decides what is enabled.
        for (int k = 0; k < TfrmMain::kCommandCount; ++k)
            FWindow->SetOpener(static_cast<TfrmMain::TCommand>(k), [] {});
        // The spy is made before show() so that StartupFinished is caught. The first argument of
        // the signal says whether start-up succeeded.
        QSignalSpy finished(FWindow.get(), &TfrmMain::StartupFinished);
        FWindow->show();
        EXPECT_TRUE(finished.wait(20000));
        // Returns false both when no signal came within 20 s and when the signal carried false,
        // for example after the person gave up at the login.
        return !finished.isEmpty() && finished.first().first().toBool();
    }
    // The account's password is always "senha-" followed by the login, so "tec.maria" gets
    // "senha-tec.maria". Its name is "Nome de " followed by the login, which is the text the
    // session label shows.
    void CreateAccount(const char* login, TRole role, std::optional<int> doctor = std::nullopt)
    {
        // Uses a connection of its own, separate from FModule. Accounts are therefore in the
        // database before Start builds the window.
        const auto module = FDatabase.Connect();
        TAccount account;
        account.Login = QString::fromUtf8(login);
        account.Name = QStringLiteral("Nome de %1").arg(account.Login);
        account.Role = role;
        account.Doctor = doctor;
        // The account is created with TSessionUser::WithoutLogin() as the acting user, so no
        // logged-in session is needed to create it.
        TUserAccounts(*module).Create(account, QStringLiteral("senha-%1").arg(account.Login),
                                      TSessionUser::WithoutLogin());
    }
    // Finds the action by object name among the window's children and reports whether it is
    // enabled.
    bool Enabled(const char* action) { return FWindow->findChild<QAction*>(QString::fromUtf8(action))->isEnabled(); }
    QString SessionLabel() { return FWindow->findChild<QLabel*>(QStringLiteral("lblSessionUser"))->text(); }

    // Declared first, so by the language's rules it is destroyed last, after the window and module
    // that use it.
    TTestDatabase FDatabase;
    TIniSettingsScope FSettings;
    TScriptedDialogsScope FDialogs;
    // Does not own the prompt; it stays valid only while the prompt is installed, which is between
    // SetUp and TearDown.
    TScriptedLoginPrompt* FPrompt = nullptr;
    std::unique_ptr<ILoginPrompt> FPrevious;
    std::unique_ptr<TDataModule1> FModule;
    std::unique_ptr<TfrmMain> FWindow;
};

} // namespace

// On a database with no accounts, start-up first asks for a new administrator password, then asks
// for an ordinary login.
TEST_F(UsersLogin, UsersTheFirstStartCreatesTheAdministratorAndLogsIn)
{
    // Traced: "curta" is too short, so the next prompt says "pelo menos 8". Two different
    // passwords bring "não são iguais". The equal pair creates the account. "admin" with a wrong
    // password brings "Usuário ou senha incorretos.". "Admin" with the right password then logs in
    // as "admin", so the login is not case-sensitive.
    FPrompt->Answers = {Pair("curta", "curta"), Pair("senha-admin-1", "senha-admin-2"),
                        Pair("senha-admin-1", "senha-admin-1"), Pair("admin", "errada-123"),
                        Pair("Admin", "senha-admin-1")};
    ASSERT_TRUE(Start());
    ASSERT_EQ(FPrompt->Asked.size(), 5);
    EXPECT_TRUE(FPrompt->Asked[0].administrator);
    EXPECT_TRUE(FPrompt->Asked[1].message.contains(QLatin1String("pelo menos 8")));
    EXPECT_TRUE(FPrompt->Asked[2].message.contains(QStringLiteral("não são iguais")));
    // The fourth prompt is the first ordinary login, so it is not the administrator form and shows
    // no message.
    EXPECT_FALSE(FPrompt->Asked[3].administrator);
    EXPECT_TRUE(FPrompt->Asked[3].message.isEmpty());
    EXPECT_EQ(FPrompt->Asked[4].message, QStringLiteral("Usuário ou senha incorretos."));
    EXPECT_EQ(FModule->User.Login, QStringLiteral("admin"));
    EXPECT_EQ(SessionLabel(), QStringLiteral("Administrador (Administrador)"));
    for (const char* action : {"mnuMedico", "mnuPaciente", "mnuNovoExame", "mnuReverExame", "mnuSistema"})
        EXPECT_TRUE(Enabled(action)) << action;
    // With logins on, the command to switch users is visible.
    EXPECT_TRUE(FWindow->findChild<QAction*>(QStringLiteral("mnuTrocarUsuario"))->isVisible());
}

// Where the settings carry no password, each person logs in to the database server as themselves: a wrong password
// is asked again, the one-time password of an enrolled account is changed at once, and the program's connection is
// the person's own, with their role.
TEST_F(UsersLogin, RolesEachPersonLogsInToTheServerAsThemselves)
{
    // Needs accounts on the database server itself; the test is skipped, with the reason, where
    // they cannot be made.
    TServerLogins logins(FDatabase);
    if (!logins.Available())
        GTEST_SKIP() << logins.WhyNot().toStdString();
    const QString administrator = logins.Login("adm"), operatorLogin = logins.Login("tec");
    // Enrol gives back a one-time password for each login, looked up below with
    // passwords.value(login).
    const auto passwords =
        logins.Enrol({{administrator, TRole::Administrator, std::nullopt}, {operatorLogin, TRole::Operator, std::nullopt}});
    // Empty user and password in the DATABASE section select the per-person server logins
    // described above.
    const QString settings = SettingsWithLogin();
    TBIniSettings::WriteValue(settings, QStringLiteral("Str"), false, QString(), QStringLiteral("password"),
                              QStringLiteral("DATABASE"));
    TBIniSettings::WriteValue(settings, QStringLiteral("Str"), false, QString(), QStringLiteral("user"),
                              QStringLiteral("DATABASE"));
    // Traced: a wrong password is asked again with "incorretos". The upper-cased login with the
    // one-time password is accepted. The new-password form then refuses "com espaço 1" ("sem
    // espaços") and takes "nova-senha-1". That makes four prompts.
    FPrompt->Answers = {std::pair{operatorLogin, QStringLiteral("errada-123")},
                        std::pair{operatorLogin.toUpper(), passwords.value(operatorLogin)},
                        Pair("com espaço 1", "com espaço 1"), Pair("nova-senha-1", "nova-senha-1")};
    // The window is built by hand instead of through Start. Start calls SettingsWithLogin, which
    // writes the settings file again and would lose the emptied user and password.
    FWindow.reset();
    FModule = std::make_unique<TDataModule1>();
    FWindow = std::make_unique<TfrmMain>(*FModule, settings);
    for (int k = 0; k < TfrmMain::kCommandCount; ++k)
        FWindow->SetOpener(static_cast<TfrmMain::TCommand>(k), [] {});
    QSignalSpy finished(FWindow.get(), &TfrmMain::StartupFinished);
    FWindow->show();
    ASSERT_TRUE(finished.wait(30000));
    // If start-up fails, the report shows the last dialog, the number of prompts and the last
    // prompt's message.
    ASSERT_TRUE(finished.first().first().toBool())
        << FDialogs->LastText().toStdString() << " / asked " << FPrompt->Asked.size() << ": "
        << (FPrompt->Asked.isEmpty() ? std::string() : FPrompt->Asked.last().message.toStdString());

    ASSERT_EQ(FPrompt->Asked.size(), 4);
    EXPECT_TRUE(FPrompt->Asked[1].message.contains(QStringLiteral("incorretos"))) << FPrompt->Asked[1].message.toStdString();
    EXPECT_TRUE(FPrompt->Asked[2].administrator) << "a new password for the one-time one";
    EXPECT_TRUE(FPrompt->Asked[3].message.contains(QStringLiteral("sem espaços")));
    EXPECT_TRUE(FModule->PersonalLogins);
    EXPECT_EQ(FModule->User.Login, operatorLogin);
    EXPECT_EQ(FModule->User.Role, TRole::Operator);
    EXPECT_FALSE(Enabled("mnuSistema"));
    EXPECT_TRUE(Enabled("mnuPaciente"));
    // SelectRows gives back rows joined with "|". The connection must be the person's own server
    // user, with the operator role.
    EXPECT_EQ(SelectRows(*FModule, QStringLiteral("select current_user, current_role from RDB$DATABASE")),
              QStringList{ServerAccounts::ServerUser(operatorLogin) + QStringLiteral("|POLYCYTE_OPERADOR")});
    // The one-time password is spent; the person's own opens from now on.
    EXPECT_FALSE(ServerAccounts::CheckPassword(*FModule, operatorLogin, passwords.value(operatorLogin)));
    EXPECT_TRUE(ServerAccounts::CheckPassword(*FModule, operatorLogin, QStringLiteral("nova-senha-1")));
}

// An operator gets the record and examination commands but not system configuration or
// calibration.
TEST_F(UsersLogin, UsersTheRoleDecidesWhichCommandsAreEnabled)
{
    // An administrator already exists, so the first-start path is skipped and a single login
    // answer is enough.
    CreateAccount("admin", TRole::Administrator);
    CreateAccount("tec.maria", TRole::Operator);
    FPrompt->Answers = {Pair("tec.maria", "senha-tec.maria")};
    ASSERT_TRUE(Start());
    EXPECT_EQ(FModule->User.Role, TRole::Operator);
    EXPECT_EQ(SessionLabel(), QStringLiteral("Nome de tec.maria (Operador)"));
    for (const char* action : {"mnuMedico", "mnuPaciente", "mnuNovoExame", "mnuReverExame"})
        EXPECT_TRUE(Enabled(action)) << action;
    EXPECT_FALSE(Enabled("mnuSistema"));
    EXPECT_FALSE(Enabled("mnuCalibracao"));
}

// A trail that takes no more rows (a row written behind the program's back with the largest number) does not keep
// anyone out: the operator enters and hears nothing of it, the administrator enters and is told what is wrong.
TEST_F(UsersLogin, AuditAnchorAnAdministratorIsToldAtLoginOfATrailThatTakesNoMoreRows)
{
    // AUD_ID 2147483647 is the largest signed 32-bit value, so the trail cannot number another row
    // after it.
    CreateAccount("admin", TRole::Administrator);
    CreateAccount("tec.maria", TRole::Operator);
    FDatabase.Execute({QStringLiteral("insert into AUDITORIA (AUD_ID, AUD_MOMENTO, AUD_ACAO, AUD_HASH) values "
                                      "(2147483647, current_timestamp, 'x', 'x')")});
    // Gathers the text of every dialog shown so far that mentions the audit trail. Shown() is
    // never cleared in this test, so it covers both logins.
    const auto told = [&] {
        QStringList texts;
        for (const TScriptedDialogs::TShown& shown : FDialogs->Shown())
            if (shown.text.contains(QStringLiteral("trilha de auditoria")))
                texts << shown.text;
        return texts;
    };
    FPrompt->Answers = {Pair("tec.maria", "senha-tec.maria")};
    // The operator logs in first and must see no audit message.
    ASSERT_TRUE(Start());
    EXPECT_EQ(FModule->User.Login, QStringLiteral("tec.maria"));
    EXPECT_EQ(told(), QStringList());

    FPrompt->Answers = {Pair("admin", "senha-admin")};
    // A second Start replaces both the window and the module, then logs in as the administrator.
    ASSERT_TRUE(Start());
    EXPECT_EQ(FModule->User.Login, QStringLiteral("admin"));
    // Exactly one audit message appears over both logins, and it is the last dialog, shown as a
    // warning.
    ASSERT_EQ(told().size(), 1) << told().join('\n').toStdString();
    EXPECT_EQ(FDialogs->Shown().last().kind, TScriptedDialogs::TKind::Warning);
    EXPECT_TRUE(told()[0].contains(QStringLiteral("2147483647"))) << told()[0].toStdString();
    // The message gives the blocking number and does not contain the text "violation".
    EXPECT_FALSE(told()[0].contains(QStringLiteral("violation"))) << told()[0].toStdString();
}

// A wrong password followed by an empty answer, standing for giving up, ends start-up as Failed
// with no one logged in.
TEST_F(UsersLogin, UsersGivingUpAtTheLoginEndsTheProgramWithoutASession)
{
    CreateAccount("admin", TRole::Administrator);
    FPrompt->Answers = {Pair("admin", "errada-123"), std::nullopt};
    EXPECT_FALSE(Start());
    EXPECT_EQ(FWindow->StartupState(), TfrmMain::TStartup::Failed);
    EXPECT_FALSE(FModule->User.LoggedIn());
    EXPECT_FALSE(Enabled("mnuPaciente"));
    // After the failed start the window hides itself, which is checked by waiting.
    EXPECT_TRUE(WaitUntil([&] { return !FWindow->isVisible(); }));
}

TEST_F(UsersLogin, UsersAnIdleSessionLocksOverTheOpenExaminationAndOpensForTheSameAccountOnly)
{
    CreateAccount("admin", TRole::Administrator);
    // The doctor account is linked to doctor 1.
    CreateAccount("dra.ines", TRole::Doctor, 1);
    FPrompt->Answers = {Pair("dra.ines", "senha-dra.ines")};
    ASSERT_TRUE(Start());
    // An examination being worked on: a window with what the operator typed.
    QPointer<QWidget> examination = new QWidget;
    examination->setObjectName(QStringLiteral("frmExamination"));
    auto* diagnosis = new QLineEdit(examination);
    diagnosis->setText(QStringLiteral("Córnea guttata, diagnóstico em curso"));
    // AddChildWindow places the widget in a frame of its own. That frame, its parentWidget(), is
    // what gets closed later.
    FWindow->AddChildWindow(examination);

    // Someone else at the locked screen: their own password does not open another's session.
    FPrompt->Answers = {Pair("dra.ines", "senha-admin"), Pair("dra.ines", "senha-dra.ines")};
    // Asked is cleared so that the indices below count only the prompts raised by the lock.
    FPrompt->Asked.clear();
    // LockSession returns only once the prompt has been answered, since the prompts are checked
    // right after it.
    FWindow->LockSession();
    ASSERT_EQ(FPrompt->Asked.size(), 2);
    EXPECT_EQ(FPrompt->Asked[0].login, QStringLiteral("dra.ines")) << "the locked account is fixed";
    EXPECT_TRUE(FPrompt->Asked[0].message.contains(QLatin1String("bloqueada por falta de uso")));
    EXPECT_EQ(FPrompt->Asked[1].message, QStringLiteral("Usuário ou senha incorretos."));
    ASSERT_FALSE(examination.isNull());
    EXPECT_EQ(diagnosis->text(), QStringLiteral("Córnea guttata, diagnóstico em curso"));
    EXPECT_TRUE(FWindow->IsFormOpen(QStringLiteral("frmExamination")));
    // Once unlocked, the cover over the open windows is hidden again, and the typed diagnosis is
    // still there.
    EXPECT_FALSE(FWindow->findChild<QWidget*>(QStringLiteral("wdgLockCover"))->isVisible());
    EXPECT_EQ(FModule->User.Login, QStringLiteral("dra.ines"));

    // "Trocar usuário" waits for the open windows to close.
    FWindow->findChild<QAction*>(QStringLiteral("mnuTrocarUsuario"))->trigger();
    // While an examination window is open, switching users is refused with this message and the
    // session stays as it was.
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("Feche as janelas abertas antes de trocar de usuário."));
    EXPECT_EQ(FModule->User.Login, QStringLiteral("dra.ines"));
    examination->parentWidget()->close();
    // Waits for the QPointer to become null, meaning the examination widget has been destroyed,
    // before trying the switch again.
    ASSERT_TRUE(WaitUntil([&] { return examination.isNull(); }));
    FPrompt->Answers = {Pair("admin", "senha-admin")};
    FWindow->findChild<QAction*>(QStringLiteral("mnuTrocarUsuario"))->trigger();
    EXPECT_EQ(FModule->User.Login, QStringLiteral("admin"));
    // The new session's role takes effect at once: the administrator gets "mnuSistema".
    EXPECT_TRUE(Enabled("mnuSistema"));
}

TEST_F(UsersLogin, UsersTheIdleWatchLocksAfterTheConfiguredTime)
{
    CreateAccount("admin", TRole::Administrator);
    FPrompt->Answers = {Pair("admin", "senha-admin")};
    ASSERT_TRUE(Start());
    // The idle watch is found as a child of the window.
    auto* watch = FWindow->findChild<TIdleWatch*>();
    ASSERT_NE(watch, nullptr);
    // The lock asks; the person gives up and agrees to end: the program ends as at a shutdown.
    FPrompt->Answers = {std::nullopt};
    FPrompt->Asked.clear();
    // Queues a yes for the question whether to end the program.
    FDialogs->Answer(true);
    // Emits Idle directly instead of waiting the configured minute.
    emit watch->Idle();
    // The end of the program installs console dialogs: the scripted ones are not read after it.
    ASSERT_EQ(FPrompt->Asked.size(), 1);
    EXPECT_TRUE(FPrompt->Asked[0].message.contains(QLatin1String("bloqueada por falta de uso")));
    EXPECT_TRUE(WaitUntil([&] { return !FWindow->isVisible(); }));
}

// The administrator changes the idle time in "Configuração": the running lock counts the new time from the save,
// without a restart.
TEST_F(UsersLogin, UsersANewIdleTimeTakesEffectAtOnce)
{
    CreateAccount("admin", TRole::Administrator);
    FPrompt->Answers = {Pair("admin", "senha-admin")};
    ASSERT_TRUE(Start());
    InstallSystemOpeners(*FWindow, *FModule);
    auto* watch = FWindow->findChild<TIdleWatch*>();
    ASSERT_NE(watch, nullptr);
    // 60 * 1000 comes from the idleMinutes=1 that SettingsWithLogin wrote.
    EXPECT_EQ(watch->IdleMilliseconds(), 60 * 1000);

    FWindow->findChild<QAction*>(QStringLiteral("mnuSistema"))->trigger();
    // OpenDialog gives back the configuration dialog that the command opened.
    QPointer<TfrmCfgCamCap> dialog = TfrmCfgCamCap::OpenDialog();
    ASSERT_TRUE(dialog);
    auto* minutes = dialog->findChild<QLineEdit*>(QStringLiteral("edtIdleMinutes"));
    ASSERT_NE(minutes, nullptr);
    EXPECT_EQ(minutes->text(), QStringLiteral("1"));
    minutes->setText(QStringLiteral("7"));
    // A yes is queued before Apply in case it asks something.
    FDialogs->Answer(true);
    dialog->findChild<QPushButton*>(QStringLiteral("btnApply"))->click();
    EXPECT_EQ(IniSettings->GetIdleMinutes(), 7);
    // 7 minutes is 7 * 60 * 1000 = 420000 ms, and the running watch has it right after Apply.
    EXPECT_EQ(watch->IdleMilliseconds(), 7 * 60 * 1000);
    dialog->close();
    ASSERT_TRUE(WaitUntil([&] { return !dialog; }));
}

// A shorter time counts at once from the change, with no key or mouse event to restart the count.
TEST(UsersLoginIdleWatch, UsersLoginAShorterTimeLocksWithoutWaitingForTheOldOne)
{
    // The watch starts with one hour, 3600000 ms.
    TIdleWatch watch(60 * 60 * 1000);
    QSignalSpy idle(&watch, &TIdleWatch::Idle);
    // The 50 ms time fires within the wait, long before the hour would have run out.
    watch.SetIdleMilliseconds(50);
    EXPECT_TRUE(idle.wait(5000));
    // Paused (a lock is shown), a new time waits for the resume.
    watch.Pause();
    idle.clear();
    watch.SetIdleMilliseconds(20);
    // Paused, the 20 ms time does not fire within 300 ms. It fires only after Resume.
    EXPECT_FALSE(idle.wait(300));
    watch.Resume();
    EXPECT_TRUE(idle.wait(5000));
}

TEST_F(UsersLogin, UsersAnUnlockThatCannotBeCheckedIsSaidAndAskedAgain)
{
    CreateAccount("admin", TRole::Administrator);
    FPrompt->Answers = {Pair("admin", "senha-admin")};
    ASSERT_TRUE(Start());
    FModule->Disconnect(); // the server went away meanwhile
    // The first answer is correct but cannot be checked with the module disconnected. The empty
    // answer then gives up.
    FPrompt->Answers = {Pair("admin", "senha-admin"), std::nullopt};
    FPrompt->Asked.clear();
    FDialogs->Answer(true); // then end the program
    FWindow->LockSession();
    // The end of the program installs console dialogs: the scripted ones are not read after it.
    ASSERT_EQ(FPrompt->Asked.size(), 2) << "asked again after the error";
    // The second prompt tells why the password was not accepted, instead of calling it wrong.
    EXPECT_TRUE(FPrompt->Asked[1].message.startsWith(QStringLiteral("A senha não pôde ser conferida")))
        << FPrompt->Asked[1].message.toStdString();
    EXPECT_TRUE(WaitUntil([&] { return !FWindow->isVisible(); }));
}

TEST(UsersWindow, UsersTheAdministratorCreatesChangesAndUnlocksAccounts)
{
    TScriptedDialogsScope dialogs;
    TTestDatabase database;
    // One doctor in the records, so the doctor box holds two entries and index 1 is "Ana Souza".
    database.Execute({QStringLiteral("insert into MEDICO (MED_NOME, MED_CRM) values ('Ana Souza', '54321')")});
    const auto module = database.Connect();
    TfrmUsers window(*module);
    EXPECT_EQ(window.grdUsers->rowCount(), 0);
    EXPECT_FALSE(window.edtLogin->isReadOnly()) << "an empty list offers a new account";

    // Refused: nothing is created and the form keeps what was typed.
    const struct {
        const char* what;
        const char* login;
        int role;
        bool doctor;
        const char* password;
        const char* confirmation;
        const char* message;
    } refused[] = {
        {"short password", "tec", 0, false, "1234", "1234", "pelo menos 8"},
        {"different confirmation", "tec", 0, false, "12345678", "12345679", "não são iguais"},
        {"doctor without doctor", "ana", 1, false, "12345678", "12345678", "médico do cadastro"},
    };
    for (const auto& c : refused) {
        window.NewAccount();
        window.edtLogin->setText(QString::fromUtf8(c.login));
        window.edtNome->setText(QStringLiteral("Nome"));
        window.cbbPerfil->setCurrentIndex(c.role);
        window.cbbMedico->setCurrentIndex(c.doctor ? 1 : 0);
        window.edtSenha->setText(QString::fromUtf8(c.password));
        window.edtConfirmacao->setText(QString::fromUtf8(c.confirmation));
        // Save returns false on refusal and leaves the typed values in the form.
        EXPECT_FALSE(window.Save()) << c.what;
        EXPECT_TRUE(dialogs->LastText().contains(QString::fromUtf8(c.message)))
            << c.what << ": " << dialogs->LastText().toStdString();
        EXPECT_EQ(window.edtLogin->text(), QString::fromUtf8(c.login));
    }
    // None of the refused cases created an account.
    EXPECT_EQ(window.grdUsers->rowCount(), 0);

    window.NewAccount();
    // The login is typed as "Ana" and stored as "ana", as the grid and the login check below show.
    window.edtLogin->setText(QStringLiteral("Ana"));
    window.edtNome->setText(QStringLiteral("Dra. Ana Souza"));
    window.cbbPerfil->setCurrentIndex(1);
    ASSERT_EQ(window.cbbMedico->count(), 2);
    window.cbbMedico->setCurrentIndex(1);
    window.edtSenha->setText(QStringLiteral("senha-da-ana"));
    window.edtConfirmacao->setText(QStringLiteral("senha-da-ana"));
    ASSERT_TRUE(window.Save()) << dialogs->LastText().toStdString();
    ASSERT_EQ(window.grdUsers->rowCount(), 1);
    EXPECT_EQ(window.grdUsers->item(0, 0)->text(), QStringLiteral("ana"));
    EXPECT_EQ(window.grdUsers->item(0, 2)->text(), QStringLiteral("Médico"));
    EXPECT_EQ(window.grdUsers->item(0, 3)->text(), QStringLiteral("Ana Souza - CRM 54321"));
    // After the first save the login can no longer be edited; later saves change the same account.
    EXPECT_TRUE(window.edtLogin->isReadOnly());
    TUserAccounts accounts(*module);
    EXPECT_TRUE(accounts.Login(QStringLiteral("ana"), QStringLiteral("senha-da-ana")).Ok());

    // A new password replaces the old one; a blank one keeps it.
    window.edtNome->setText(QStringLiteral("Dra. Ana Souza Lima"));
    ASSERT_TRUE(window.Save());
    EXPECT_TRUE(accounts.Login(QStringLiteral("ana"), QStringLiteral("senha-da-ana")).Ok());
    window.edtSenha->setText(QStringLiteral("outra-senha-1"));
    window.edtConfirmacao->setText(QStringLiteral("outra-senha-1"));
    ASSERT_TRUE(window.Save());
    EXPECT_FALSE(accounts.Login(QStringLiteral("ana"), QStringLiteral("senha-da-ana")).Ok());
    EXPECT_TRUE(accounts.Login(QStringLiteral("ana"), QStringLiteral("outra-senha-1")).Ok());
    EXPECT_EQ(window.grdUsers->item(0, 1)->text(), QStringLiteral("Dra. Ana Souza Lima"));

    // Locked by wrong passwords, shown so, and unlocked.
    for (int k = 0; k < TUserAccounts::kMaxAttempts; ++k)
        accounts.Login(QStringLiteral("ana"), QStringLiteral("errada-99"));
    // The failed logins went through another object, so the window reloads before the lock can be
    // seen in column 5.
    window.Refresh();
    EXPECT_FALSE(window.grdUsers->item(0, 5)->text().isEmpty());
    ASSERT_TRUE(window.btnDesbloquear->isEnabled());
    window.btnDesbloquear->click();
    // Unlocking empties column 5, and the current password works again.
    EXPECT_TRUE(window.grdUsers->item(0, 5)->text().isEmpty());
    EXPECT_TRUE(accounts.Login(QStringLiteral("ana"), QStringLiteral("outra-senha-1")).Ok());
}

// The login window itself: the password is typed hidden, a locked session's account cannot be changed, "Sair" gives
// up, and the first administrator's window asks for the password twice.
TEST(UsersLoginWindow, UsersTheWindowTakesTheAccountAndAHiddenPassword)
{
    // The real window prompt, driven by timers because each Ask call runs a modal window.
    const auto prompt = WindowLoginPrompt();
    // Fills the window once it is shown and presses one of its buttons.
    const auto answer = [](std::function<void(QDialog&)> fill) {
        // The zero-delay timer fires once the modal window's event loop is running, so the window
        // can be found and filled. A failing ASSERT in here leaves only this lambda.
        QTimer::singleShot(0, [fill] {
            auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->objectName(), QStringLiteral("frmLogin"));
            fill(*window);
        });
    };
    const auto edit = [](QDialog& window, const char* name) {
        return window.findChild<QLineEdit*>(QString::fromUtf8(name));
    };

    answer([&](QDialog& window) {
        EXPECT_EQ(edit(window, "edtSenha")->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(edit(window, "edtUsuario")->isReadOnly());
        edit(window, "edtUsuario")->setText(QStringLiteral("ana"));
        edit(window, "edtSenha")->setText(QStringLiteral("senha-secreta"));
        window.findChild<QPushButton*>(QStringLiteral("btnEntrar"))->click();
    });
    // With no message and no fixed login, the login field can be edited.
    std::optional<TCredentials> given = prompt->AskLogin({}, {});
    ASSERT_TRUE(given);
    EXPECT_EQ(given->Login, QStringLiteral("ana"));
    EXPECT_EQ(given->Password, QStringLiteral("senha-secreta"));

    answer([&](QDialog& window) {
        EXPECT_TRUE(edit(window, "edtUsuario")->isReadOnly()) << "a locked session opens for its own account only";
        EXPECT_EQ(edit(window, "edtUsuario")->text(), QStringLiteral("dra.ines"));
        EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lblLoginMessage"))->text(), QStringLiteral("Bloqueada"));
        window.findChild<QPushButton*>(QStringLiteral("btnSair"))->click();
    });
    // A fixed login makes the login field read-only. "Sair" gives back an empty optional.
    EXPECT_FALSE(prompt->AskLogin(QStringLiteral("Bloqueada"), QStringLiteral("dra.ines")));

    answer([&](QDialog& window) {
        EXPECT_EQ(edit(window, "edtConfirmacao")->echoMode(), QLineEdit::Password);
        edit(window, "edtSenha")->setText(QStringLiteral("primeira-1"));
        edit(window, "edtConfirmacao")->setText(QStringLiteral("primeira-2"));
        window.findChild<QPushButton*>(QStringLiteral("btnEntrar"))->click();
    });
    // Both texts come back unchecked, even though they differ. Comparing them is the caller's job,
    // as the first-start test's "não são iguais" shows.
    const auto administrator = prompt->AskNewAdministrator(QStringLiteral("Crie a senha"));
    ASSERT_TRUE(administrator);
    EXPECT_EQ(administrator->first, QStringLiteral("primeira-1"));
    EXPECT_EQ(administrator->second, QStringLiteral("primeira-2"));
}
