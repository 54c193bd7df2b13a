// Who may open what at the main window, whichever way a command is reached, and the idle lock: with logins a
// start that cannot reach the database leaves nobody, who may only set the connection or leave; an operator
// cannot open an administrator's window by the menu, a shortcut or the opener itself; the maintenance panel's
// "Alter Table" is the administrator's and recorded in the audit trail. The lock covers every window of the
// program, and a termination while its prompt is up ends the program instead of asking again.
#include "ConnectionPrompt.h"
#include "ProcessStateGuards.h"
#include "RecordWindows.h"
#include "ScriptedDialogs.h"
#include "ScriptedLoginPrompt.h"
#include "TestDatabase.h"
#include "UBIniSettings.h"
#include "UfrmDataModule.h"
#include "UfrmMain.h"
#include "UserAccounts.h"
#include "WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QtEndian>
#include <csignal>
#include <gtest/gtest.h>
#include <map>

namespace {

// Answers the connection prompt from a script and records the messages it was shown.
class TScriptedConnectionPrompt : public IConnectionPrompt {
public:
    std::deque<std::optional<TDatabaseConnection>> Answers;
    QStringList Messages;
    QList<TDatabaseConnection> Offered;

    std::optional<TDatabaseConnection> Ask(const TDatabaseConnection& current, const QString& message) override
    {
        Offered << current;
        Messages << message;
        if (Answers.empty())
            return std::nullopt;
        auto answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
};

// Rewrites some lines of a settings file.
void Replace(const QString& path, const QList<std::pair<QString, QString>>& replacements)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    for (const auto& [from, to] : replacements) {
        ASSERT_TRUE(text.contains(from)) << from.toStdString();
        text.replace(from, to);
    }
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

void CreateAccount(const TTestDatabase& database, const char* login, TRole role)
{
    const auto module = database.Connect();
    TAccount account;
    account.Login = QString::fromUtf8(login);
    account.Name = QStringLiteral("Nome de %1").arg(account.Login);
    account.Role = role;
    TUserAccounts(*module).Create(account, QStringLiteral("senha-%1").arg(account.Login), TSessionUser::WithoutLogin());
}

// The main window with the program's own openers, on a fresh database, logins as the settings say.
class TSessionFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto prompt = std::make_unique<TScriptedLoginPrompt>();
        FPrompt = prompt.get();
        FPreviousPrompt = InstallLoginPrompt(std::move(prompt));
        auto connection = std::make_unique<TScriptedConnectionPrompt>();
        FConnection = connection.get();
        FPreviousConnection = InstallConnectionPrompt(std::move(connection));
    }
    void TearDown() override
    {
        FWindow.reset();
        FModule.reset();
        InstallLoginPrompt(std::move(FPreviousPrompt));
        InstallConnectionPrompt(std::move(FPreviousConnection));
    }
    // login: "[SECURITY] login"; reachable: false names a database that does not exist.
    QString Settings(bool login, bool reachable)
    {
        const QString path = FDatabase.WriteSettingsFile();
        QList<std::pair<QString, QString>> changes;
        if (login)
            changes << std::pair{QStringLiteral("\nlogin=0\n"), QStringLiteral("\nlogin=1\n")};
        if (!reachable)
            changes << std::pair{FDatabase.Path(), QStringLiteral("/nonexistent/Polycyte.FDB")};
        Replace(path, changes);
        return path;
    }
    bool Start(const QString& settings)
    {
        FWindow.reset();
        FModule = std::make_unique<TDataModule1>();
        FWindow = std::make_unique<TfrmMain>(*FModule, settings);
        InstallRecordOpeners(*FWindow, *FModule);
        InstallSystemOpeners(*FWindow, *FModule);
        QSignalSpy finished(FWindow.get(), &TfrmMain::StartupFinished);
        FWindow->show();
        EXPECT_TRUE(finished.wait(20000));
        return !finished.isEmpty() && finished.first().first().toBool();
    }
    QAction* Action(const char* name) { return FWindow->findChild<QAction*>(QString::fromUtf8(name)); }
    int ChildWindows() { return FWindow->findChild<QMdiArea*>()->subWindowList().size(); }
    int VisibleTopLevels()
    {
        int count = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            count += window->isVisible() ? 1 : 0;
        return count;
    }
    QStringList AuditActions(const char* action)
    {
        const auto module = FDatabase.Connect();
        return SelectRows(*module, QStringLiteral("select AUD_USUARIO, AUD_ACAO from AUDITORIA where AUD_ACAO = '%1'")
                                       .arg(QLatin1String(action)));
    }

    TTestDatabase FDatabase;
    TIniSettingsScope FSettings;
    TScriptedDialogsScope FDialogs;
    TScriptedLoginPrompt* FPrompt = nullptr;
    TScriptedConnectionPrompt* FConnection = nullptr;
    std::unique_ptr<ILoginPrompt> FPreviousPrompt;
    std::unique_ptr<IConnectionPrompt> FPreviousConnection;
    std::unique_ptr<TDataModule1> FModule;
    std::unique_ptr<TfrmMain> FWindow;
};

using TCommand = TfrmMain::TCommand;

struct TCommandCase {
    TCommand command;
    const char* action;
    const char* what; // as the refusal names it
};

const TCommandCase kAllCommands[] = {
    {TCommand::Doctor, "mnuMedico", "o cadastro de médicos"},
    {TCommand::Patient, "mnuPaciente", "o cadastro de pacientes"},
    {TCommand::NewExamination, "mnuNovoExame", "um novo exame"},
    {TCommand::ReviewExamination, "mnuReverExame", "os exames gravados"},
    {TCommand::System, "mnuSistema", "a configuração"},
    {TCommand::About, "mnuSobre", "as informações do sistema"},
    {TCommand::ExaminationBrowser, "mnuExame", "os exames gravados"},
    {TCommand::Calibration, "mnuCalibracao", "a calibração"},
    {TCommand::Users, "mnuUsuarios", "as contas de usuários"},
    {TCommand::Audit, "actAuditoria", "a auditoria"},
};

const TCommandCase kAdministratorsCommands[] = {
    {TCommand::System, "mnuSistema", "a configuração"},
    {TCommand::Calibration, "mnuCalibracao", "a calibração"},
    {TCommand::Users, "mnuUsuarios", "as contas de usuários"},
    {TCommand::Audit, "actAuditoria", "a auditoria"},
};

class RolesLoginAlways : public TSessionFixture {};

TEST_F(RolesLoginAlways, RolesAFailedStartLeavesNobodyWithOnlyTheConnectionAndSair)
{
    EXPECT_FALSE(Start(Settings(true, false)));
    EXPECT_EQ(FWindow->StartupState(), TfrmMain::TStartup::Failed);
    EXPECT_FALSE(FModule->User.LoggedIn());
    EXPECT_TRUE(Action("mnuSair")->isEnabled());
    EXPECT_TRUE(Action("mnuConexao")->isEnabled());
    EXPECT_FALSE(Action("mnuInstrumento")->isEnabled());
    const int topLevels = VisibleTopLevels();
    for (const TCommandCase& c : kAllCommands) {
        SCOPED_TRACE(c.action);
        EXPECT_FALSE(Action(c.action)->isEnabled());
        // The opener itself refuses, however it is reached.
        const std::function<void()> open = FWindow->Opener(c.command);
        ASSERT_TRUE(open);
        FDialogs->Clear();
        open();
        ASSERT_EQ(FDialogs->Shown().size(), 1);
        EXPECT_EQ(FDialogs->Shown()[0].kind, TScriptedDialogs::TKind::Warning);
        EXPECT_EQ(FDialogs->Shown()[0].caption, QStringLiteral("Acesso negado"));
        EXPECT_EQ(FDialogs->LastText(),
                  QStringLiteral("Nenhum usuário entrou: não é possível abrir %1.").arg(QString::fromUtf8(c.what)));
        EXPECT_EQ(ChildWindows(), 0);
        EXPECT_EQ(VisibleTopLevels(), topLevels);
    }
    // Commands outside the table refuse too when forced: the instrument and the maintenance panel.
    FDialogs->Clear();
    Action("mnuInstrumento")->setEnabled(true);
    Action("mnuInstrumento")->trigger();
    EXPECT_TRUE(FDialogs->LastText().startsWith(QStringLiteral("Nenhum usuário entrou"))) << FDialogs->LastText().toStdString();
    QTest::keyClick(FWindow.get(), Qt::Key_Space);
    EXPECT_FALSE(FWindow->findChild<QFrame*>(QStringLiteral("pnlMaintenance"))->isVisible());
    FDialogs->Clear();
    FWindow->findChild<QPushButton*>(QStringLiteral("Btn_Pac_1"))->click();
    EXPECT_TRUE(FDialogs->LastText().startsWith(QStringLiteral("Nenhum usuário entrou"))) << FDialogs->LastText().toStdString();
}

// The connection is all a failed start offers: a refused answer is said, asked again and nothing is written; a
// good one is written and start-up runs again, up to the login.
TEST_F(RolesLoginAlways, RolesTheConnectionReachesTheDatabaseAndThenTheLogin)
{
    CreateAccount(FDatabase, "admin", TRole::Administrator);
    const QString settings = Settings(true, false);
    EXPECT_FALSE(Start(settings));
    TDatabaseConnection empty = FDatabase.Connection();
    empty.path = FDatabase.Path();
    empty.user.clear();
    TDatabaseConnection good = FDatabase.Connection();
    good.path = FDatabase.Path();
    FConnection->Answers = {empty, good};
    FPrompt->Answers = {Pair("admin", "senha-admin")};
    QSignalSpy finished(FWindow.get(), &TfrmMain::StartupFinished);
    FDialogs->Clear();
    Action("mnuConexao")->trigger();
    ASSERT_EQ(FConnection->Messages.size(), 2);
    EXPECT_TRUE(FConnection->Messages[0].startsWith(QStringLiteral("O banco de dados não pôde ser aberto")));
    EXPECT_TRUE(FConnection->Offered[0].password.isEmpty()) << "the password is never shown";
    EXPECT_EQ(FConnection->Offered[0].path, QStringLiteral("/nonexistent/Polycyte.FDB"));
    EXPECT_EQ(FConnection->Messages[1], QStringLiteral("Informe o usuário do banco de dados."));
    ASSERT_TRUE(WaitUntil([&] { return !finished.isEmpty(); }, 20000));
    EXPECT_TRUE(finished.first().first().toBool()) << FDialogs->LastText().toStdString();
    EXPECT_EQ(TBIniSettings::ReadDatabaseConnection(settings).path, FDatabase.Path());
    EXPECT_EQ(FModule->User.Login, QStringLiteral("admin"));
    EXPECT_TRUE(Action("mnuSistema")->isEnabled());
    EXPECT_FALSE(Action("mnuConexao")->isEnabled()) << "connected: nothing to set";
}

// Without logins the one person at the workstation keeps every right, connected or not.
TEST_F(RolesLoginAlways, RolesWithoutLoginsAFailedStartKeepsEveryRight)
{
    EXPECT_FALSE(Start(Settings(false, false)));
    EXPECT_TRUE(FModule->User.LoggedIn());
    EXPECT_TRUE(FModule->User.Allows(TRight::Administer));
    EXPECT_TRUE(Action("mnuSistema")->isEnabled());
    EXPECT_TRUE(Action("mnuConexao")->isEnabled());
    FDialogs->Clear();
    FWindow->Opener(TCommand::Calibration)();
    EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString();
    EXPECT_EQ(ChildWindows(), 1);
}

TEST_F(RolesLoginAlways, RolesAnOperatorCannotOpenTheAdministratorsWindowsByAnyPath)
{
    CreateAccount(FDatabase, "admin", TRole::Administrator);
    CreateAccount(FDatabase, "tec.maria", TRole::Operator);
    FPrompt->Answers = {Pair("tec.maria", "senha-tec.maria")};
    ASSERT_TRUE(Start(Settings(true, true)));
    ASSERT_EQ(FModule->User.Role, TRole::Operator);
    for (const TCommandCase& c : kAdministratorsCommands) {
        SCOPED_TRACE(c.action);
        EXPECT_FALSE(Action(c.action)->isEnabled());
        FDialogs->Clear();
        FWindow->Opener(c.command)();
        EXPECT_EQ(FDialogs->LastText(),
                  QStringLiteral("Somente um administrador pode abrir %1.").arg(QString::fromUtf8(c.what)));
        EXPECT_EQ(ChildWindows(), 0);
        EXPECT_TRUE(Action("mnuPaciente")->isEnabled()) << "a refusal gives the menu back";
    }
    // The keys: Ctrl+I of "S&istema" and Ctrl+C of the hidden "&Calibração", even with their shortcuts forced on.
    FWindow->activateWindow();
    QApplication::setActiveWindow(FWindow.get());
    const struct {
        Qt::Key key;
        const char* what;
    } keys[] = {{Qt::Key_I, "a configuração"}, {Qt::Key_C, "a calibração"}};
    for (const auto& k : keys) {
        // Forced on each time: a refusal sets the menu back as the role has it.
        for (QShortcut* shortcut : FWindow->findChildren<QShortcut*>())
            shortcut->setEnabled(true);
        Action("mnuSistema")->setEnabled(true);
        FDialogs->Clear();
        QTest::keyClick(FWindow.get(), k.key, Qt::ControlModifier);
        EXPECT_EQ(FDialogs->LastText(),
                  QStringLiteral("Somente um administrador pode abrir %1.").arg(QString::fromUtf8(k.what)));
        EXPECT_EQ(ChildWindows(), 0);
    }
}

TEST_F(RolesLoginAlways, RolesAlterTableIsTheAdministratorsAndAudited)
{
    CreateAccount(FDatabase, "admin", TRole::Administrator);
    CreateAccount(FDatabase, "tec.maria", TRole::Operator);
    FPrompt->Answers = {Pair("tec.maria", "senha-tec.maria")};
    ASSERT_TRUE(Start(Settings(true, true)));
    auto* panel = FWindow->findChild<QFrame*>(QStringLiteral("pnlMaintenance"));
    auto* alterTable = FWindow->findChild<QPushButton*>(QStringLiteral("Btn_Pac_1"));
    QTest::keyClick(FWindow.get(), Qt::Key_Space);
    EXPECT_FALSE(panel->isVisible()) << "the operator never sees the panel";
    FDialogs->Clear();
    alterTable->click();
    EXPECT_EQ(FDialogs->LastText(), QStringLiteral("Somente um administrador pode abrir a manutenção do banco de dados."));
    EXPECT_TRUE(AuditActions("alterar estrutura").isEmpty());

    FPrompt->Answers = {Pair("admin", "senha-admin")};
    Action("mnuTrocarUsuario")->trigger();
    ASSERT_EQ(FModule->User.Login, QStringLiteral("admin"));
    QTest::keyClick(FWindow.get(), Qt::Key_Space);
    EXPECT_TRUE(panel->isVisible());
    FDialogs->Clear();
    alterTable->click();
    EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString();
    EXPECT_EQ(AuditActions("alterar estrutura"), QStringList{QStringLiteral("admin|alterar estrutura")});

    // The panel goes with the administrator.
    FPrompt->Answers = {Pair("tec.maria", "senha-tec.maria")};
    Action("mnuTrocarUsuario")->trigger();
    EXPECT_FALSE(panel->isVisible());
}

// An examination being worked on, as the main window sees it: it can be kept for the next start.
class TKeepingWindow : public QWidget, public IKeepsUnsavedWork {
public:
    int Kept = 0;
    bool HasUnsavedWork() const override { return true; }
    QString KeepRefusal() const override { return {}; }
    bool KeepForNextStart() override
    {
        ++Kept;
        return true;
    }
};

class IdleLock : public TSessionFixture {
protected:
    void StartAsAdministrator()
    {
        CreateAccount(FDatabase, "admin", TRole::Administrator);
        FPrompt->Answers = {Pair("admin", "senha-admin")};
        ASSERT_TRUE(Start(Settings(true, true)));
        FPrompt->Asked.clear();
    }
    static QWidget* Cover(QWidget* window)
    {
        return window->findChild<QWidget*>(QStringLiteral("wdgLockCover"), Qt::FindDirectChildrenOnly);
    }
};

TEST_F(IdleLock, IdleLockCoversEveryTopLevelWindowUntilUnlocked)
{
    StartAsAdministrator();
    // A report preview of its own (window-modal, as the report opens it) and a free window such as the help.
    auto* preview = new QDialog(FWindow.get());
    preview->setObjectName(QStringLiteral("qrReport"));
    auto* patient = new QLabel(QStringLiteral("Maria da Silva, 54 anos"), preview);
    patient->setGeometry(0, 0, 300, 200);
    preview->resize(400, 300);
    preview->open();
    std::unique_ptr<QWidget> help = std::make_unique<QWidget>();
    auto* page = new QLabel(QStringLiteral("Manual"), help.get());
    page->setGeometry(0, 0, 200, 100);
    help->resize(300, 200);
    help->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));

    struct TSeen {
        bool covered = false;
        bool whole = false;
        bool onTop = false;
    };
    std::map<QString, TSeen> seen;
    FPrompt->WhileAsking = [&] {
        for (QWidget* window : {static_cast<QWidget*>(FWindow.get()), static_cast<QWidget*>(preview), help.get()}) {
            QWidget* cover = Cover(window);
            TSeen& s = seen[window == help.get() ? QStringLiteral("help") : window->objectName()];
            s.covered = cover && cover->isVisible();
            s.whole = cover && cover->geometry() == window->rect();
            s.onTop = cover && window->childAt(20, 20) == cover;
        }
    };
    FPrompt->Answers = {Pair("admin", "senha-admin")};
    FWindow->LockSession();
    ASSERT_EQ(FPrompt->Asked.size(), 1);
    for (const QString& name : {QStringLiteral("frmMain"), QStringLiteral("qrReport"), QStringLiteral("help")}) {
        EXPECT_TRUE(seen[name].covered) << name.toStdString();
        EXPECT_TRUE(seen[name].whole) << name.toStdString();
        EXPECT_TRUE(seen[name].onTop) << name.toStdString();
    }
    // Unlocked: everything as it was.
    EXPECT_TRUE(preview->isVisible());
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(Cover(preview), nullptr);
    EXPECT_EQ(Cover(help.get()), nullptr);
    EXPECT_FALSE(Cover(FWindow.get())->isVisible());
    EXPECT_EQ(preview->childAt(20, 20), patient);
    EXPECT_EQ(help->childAt(20, 20), page);
}

// The system ends the program while the unlock prompt waits: the unsaved examination is kept once, the program
// closes, and the lock neither asks again nor asks whether to end.
TEST_F(IdleLock, IdleLockATerminationWhileThePromptIsUpEndsTheProgramAndTheLock)
{
    StartAsAdministrator();
    QPointer<TKeepingWindow> examination = new TKeepingWindow;
    examination->setObjectName(QStringLiteral("frmExamination"));
    FWindow->AddChildWindow(examination);
    FPrompt->WhileAsking = [&] { FWindow->CloseForTermination(); };
    // The prompt the end interrupts gives nothing; were it asked again, the password would open it (and the test
    // would fail instead of spinning).
    FPrompt->Answers = {std::nullopt, Pair("admin", "senha-admin")};
    FWindow->LockSession();
    // The end installs console dialogs in place of the scripted ones, so only the prompt is read here.
    EXPECT_EQ(FPrompt->Asked.size(), 1) << "asked once, never again after the end";
    ASSERT_FALSE(examination.isNull());
    EXPECT_EQ(examination->Kept, 1);
    EXPECT_TRUE(WaitUntil([&] { return !FWindow->isVisible(); }));
    EXPECT_TRUE(FWindow->ProgramEnding());
}

// A minimal client of the remote framebuffer protocol (RFB 3.8, no authentication): just enough to type into the
// program running on Qt's VNC platform.
class TKeyboard {
public:
    bool Connect(quint16 port)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            FSocket.connectToHost(QStringLiteral("127.0.0.1"), port);
            if (FSocket.waitForConnected(1000))
                break;
            FSocket.abort();
            QTest::qWait(200);
        }
        if (FSocket.state() != QAbstractSocket::ConnectedState)
            return false;
        const QByteArray version = Read(12);
        if (!version.startsWith("RFB 003."))
            return false;
        const int minor = version.mid(8, 3).toInt();
        if (minor < 7) {
            // 3.3: the server names the security type itself.
            FSocket.write("RFB 003.003\n");
            if (Read(4) != QByteArray::fromHex("00000001"))
                return false;
        } else {
            FSocket.write(minor >= 8 ? "RFB 003.008\n" : "RFB 003.007\n");
            const QByteArray count = Read(1);
            if (count.isEmpty() || count[0] == 0 || Read(count[0]).indexOf('\x01') < 0)
                return false;
            FSocket.write(QByteArray(1, '\x01')); // no authentication
            if (minor >= 8 && Read(4) != QByteArray(4, '\0'))
                return false;
        }
        FSocket.write(QByteArray(1, '\x01')); // shared
        const QByteArray init = Read(24);
        if (init.size() != 24)
            return false;
        Read(qFromBigEndian<quint32>(init.constData() + 20)); // the desktop's name
        return true;
    }
    void Key(quint32 keysym)
    {
        for (const char down : {'\x01', '\x00'}) {
            QByteArray event(8, '\0');
            event[0] = 4;
            event[1] = down;
            qToBigEndian(keysym, event.data() + 4);
            FSocket.write(event);
            FSocket.flush();
            QTest::qWait(30);
        }
    }
    void Type(const char* text)
    {
        for (const char* c = text; *c; ++c)
            Key(static_cast<unsigned char>(*c));
    }

private:
    QByteArray Read(qint64 size)
    {
        QByteArray data;
        while (data.size() < size && FSocket.waitForReadyRead(10000))
            data += FSocket.read(size - data.size());
        while (data.size() < size && FSocket.bytesAvailable())
            data += FSocket.read(size - data.size());
        return data;
    }
    QTcpSocket FSocket;
};

constexpr quint32 kTab = 0xff09;
constexpr quint32 kReturn = 0xff0d;

quint16 FreePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// The program itself: logged in, left alone until it locks, then ended by SIGTERM while the unlock prompt waits.
TEST(IdleLockProgram, IdleLockSigtermWhileLockedEndsTheProgram)
{
    TTestDatabase database;
    CreateAccount(database, "admin", TRole::Administrator);
    const QString program = QDir(database.Folder()).filePath(QStringLiteral("polycyte"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(POLYCYTE_PROGRAM), program));
    const QString settings = database.WriteSettingsFile();
    Replace(settings, {{QStringLiteral("\nlogin=0\n"), QStringLiteral("\nlogin=1\n")},
                       {QStringLiteral("\nidleMinutes=10\n"), QStringLiteral("\nidleMinutes=1\n")}});
    const quint16 port = FreePort();
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("vnc:size=1024x768:port=%1").arg(port));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(database.Folder());
    process.start(program, {});
    ASSERT_TRUE(process.waitForStarted(10000));
    const auto rows = [&](const char* action) {
        const auto module = database.Connect();
        return SelectRows(*module, QStringLiteral("select AUD_ID from AUDITORIA where AUD_ACAO = '%1'")
                                       .arg(QLatin1String(action)))
            .size();
    };

    TKeyboard keyboard;
    ASSERT_TRUE(keyboard.Connect(port));
    // The login window has the account's field first; the password follows.
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (rows("entrar") > 0)
                return true;
            keyboard.Type("admin");
            keyboard.Key(kTab);
            keyboard.Type("senha-admin");
            keyboard.Key(kReturn);
            return WaitUntil([&] { return rows("entrar") > 0; }, 3000);
        },
        40000))
        << "never logged in: " << process.readAllStandardError().toStdString();
    // A minute without use locks it; a wrong password at the prompt shows it is up (the refusal is recorded).
    QTest::qWait(62000);
    ASSERT_TRUE(WaitUntil(
        [&] {
            keyboard.Type("errada");
            keyboard.Key(kReturn);
            return WaitUntil([&] { return rows("login recusado") > 0; }, 3000);
        },
        30000))
        << "the lock prompt never came";
    ASSERT_EQ(process.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    const bool ended = process.waitForFinished(10000);
    if (!ended)
        process.kill();
    ASSERT_TRUE(ended) << "still running 10 s after SIGTERM";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

} // namespace
