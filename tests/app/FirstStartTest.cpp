// The workstation's first start: an installed workstation names no instrument port; the administrator is asked
// for the port and the cameras or chooses demonstration mode, everyone else is told plainly that an
// administrator must set it, and "Novo Exame" says so once instead of opening a capture that cannot work.
#include "FactorySettings.h"
#include "FirstStart.h"
#include "InstrumentPort.h"
#include "InstrumentPrompt.h"
#include "LoginPrompt.h"
#include "ProcessStateGuards.h"
#include "QtPrinters.h"
#include "ScriptedDialogs.h"
#include "TestDatabase.h"
#include "UBIniSettings.h"
#include "UfrmDataModule.h"
#include "UfrmMain.h"
#include "UserAccounts.h"
#include "WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Reads one key of one section straight from the settings file on disk, so each check sees what
// was written there rather than what a loaded settings object holds.
QString Read(const QString& file, const char* section, const char* key)
{
    return TBIniSettings::ReadValue(file, QStringLiteral("Str"), QString::fromLatin1(section),
                                    QString::fromLatin1(key));
}

QByteArray Contents(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, so a before-and-after comparison still
    // runs instead of failing here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Leaves demonstration at its default. The default channels 0 and 1 differ and lie in 0..63, so a
// case is refused only for its port unless it passes its own channels.
TInstrumentChoice Device(const QString& port, int main = 0, int aux = 1)
{
    TInstrumentChoice choice;
    choice.port = port;
    choice.mainCamera = main;
    choice.auxCamera = aux;
    return choice;
}

// Only demonstration is set; port and channels keep their defaults, and Write accepts this below
// because demonstration mode needs no port.
TInstrumentChoice Demonstration()
{
    TInstrumentChoice choice;
    choice.demonstration = true;
    return choice;
}

TEST(FirstStart, TheFactorySettingsAskTheAdministratorAndTellEveryoneElse)
{
    // The shipped text is written to a real file so it is read back through the same reader the
    // program uses.
    QTemporaryDir folder;
    const QString shipped = folder.filePath(QStringLiteral("polycyte.ini"));
    QFile file(shipped);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(FactorySettingsText().toUtf8());
    file.close();
    // The package's workstation: no port, and the cameras are the capture devices.
    EXPECT_EQ(Read(shipped, "HARDWARE", "comPort"), QString());
    EXPECT_EQ(Read(shipped, "CAMERA", "source"), QStringLiteral("device"));
    EXPECT_EQ(FirstStart::AtStart(Read(shipped, "HARDWARE", "comPort"), true), FirstStart::TStep::AskAdministrator);
    EXPECT_EQ(FirstStart::AtStart(Read(shipped, "HARDWARE", "comPort"), false), FirstStart::TStep::TellNoPort);

    struct TCase {
        const char* comPort;
        FirstStart::TStep administrator;
        FirstStart::TStep other;
    };
    using S = FirstStart::TStep;
    // Empty, spaces only and "error" all count as no port and lead to a question or a message. A
    // device path or the simulated value needs nothing at start, whoever logs in.
    const TCase cases[] = {
        {"", S::AskAdministrator, S::TellNoPort},
        {"   ", S::AskAdministrator, S::TellNoPort},
        {"error", S::AskAdministrator, S::TellNoPort}, // the reader's word for a file without the key
        {"/dev/ttyUSB0", S::Nothing, S::Nothing},
        {"simulated", S::Nothing, S::Nothing},
    };
    for (const TCase& c : cases) {
        // Puts the port value of a failing case into the gtest output.
        SCOPED_TRACE(c.comPort);
        EXPECT_EQ(FirstStart::AtStart(QString::fromLatin1(c.comPort), true), c.administrator);
        EXPECT_EQ(FirstStart::AtStart(QString::fromLatin1(c.comPort), false), c.other);
    }
    // Whoever is told learns what is missing and who can mend it.
    const QString told = InstrumentPort::NoPortMessage(false);
    EXPECT_TRUE(told.startsWith(QStringLiteral("Nenhuma porta do instrumento configurada.")));
    EXPECT_TRUE(told.contains(QStringLiteral("administrador")));
}

TEST(FirstStart, AChoiceIsWrittenWholeOrRefusedWithItsReasonAndNothingWritten)
{
    QTemporaryDir folder;
    const QString settings = folder.filePath(QStringLiteral("polycyte.ini"));
    ASSERT_TRUE(WriteFactorySettings(settings, u','));

    struct TRefused {
        const char* name;
        TInstrumentChoice choice;
        QString reason;
    };
    // Each refused choice is paired with a fragment of its reason. The line-break case holds a
    // newline followed by key text, which would otherwise become a second line of the file.
    const TRefused refused[] = {
        {"no port", Device(QString()), QStringLiteral("Informe a porta serial do instrumento")},
        {"/tmp", Device(QStringLiteral("/tmp/polycyte-instrument-sim.tty")), QStringLiteral("qualquer usuário")},
        {"simulated as a port", Device(InstrumentPort::kSimulated), QStringLiteral("modo de demonstração")},
        {"line break", Device(QStringLiteral("/dev/ttyUSB0\ncomPort=/tmp/x")), QStringLiteral("quebras de linha")},
        {"same channel", Device(QStringLiteral("/dev/ttyUSB0"), 2, 2), QStringLiteral("canais diferentes")},
        {"channel too high", Device(QStringLiteral("/dev/ttyUSB0"), 0, 64), QStringLiteral("de 0 a 63")},
        {"negative channel", Device(QStringLiteral("/dev/ttyUSB0"), -1, 1), QStringLiteral("de 0 a 63")},
    };
    // Snapshot of the file's bytes. Every refusal must leave them unchanged, so Write has to
    // decide before it writes anything.
    const QByteArray before = Contents(settings);
    for (const TRefused& c : refused) {
        SCOPED_TRACE(c.name);
        const QString reason = FirstStart::Refusal(c.choice);
        EXPECT_TRUE(reason.contains(c.reason)) << reason.toStdString();
        // Refusal and Write agree: a choice with a reason throws EPolycyteError.
        EXPECT_THROW(FirstStart::Write(settings, c.choice), EPolycyteError);
        EXPECT_EQ(Contents(settings), before);
    }

    // Demonstration mode: the simulated instrument and the synthetic cameras; the channels stay as they were.
    FirstStart::Write(settings, Demonstration());
    EXPECT_EQ(Read(settings, "HARDWARE", "comPort"), InstrumentPort::kSimulated);
    EXPECT_EQ(Read(settings, "CAMERA", "source"), QStringLiteral("synthetic"));
    // Current reads the choice back from the file, and the simulated port counts as demonstration.
    EXPECT_TRUE(FirstStart::Current(settings).demonstration);

    // The instrument: its port and the capture devices, which also leaves demonstration mode.
    FirstStart::Write(settings, Device(QStringLiteral(" /dev/ttyUSB0 "), 2, 0));
    EXPECT_EQ(Read(settings, "HARDWARE", "comPort"), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(Read(settings, "CAMERA", "source"), QStringLiteral("device"));
    const TInstrumentChoice current = FirstStart::Current(settings);
    EXPECT_FALSE(current.demonstration);
    EXPECT_EQ(current.port, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(current.mainCamera, 2);
    EXPECT_EQ(current.auxCamera, 0);
    // The rest of the file is as it was: the settings still load.
    EXPECT_NO_THROW(TBIniSettings{settings});
}

TEST(FirstStart, TheCameraDevicesAreFoundByTheirIndex)
{
    QTemporaryDir devices;
    // Only names made of "video" and digits count. The indexes come back in numeric order, so 10
    // follows 2 where a text sort would put it after 0. videoX, vbi0 and ttyUSB0 are ignored.
    for (const char* name : {"video2", "video0", "video10", "videoX", "vbi0", "ttyUSB0"}) {
        QFile file(devices.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(FirstStart::CameraDevices(devices.path()), (QList<int>{0, 2, 10}));
    // A folder that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(FirstStart::CameraDevices(devices.filePath(QStringLiteral("nenhuma"))).isEmpty());
}

// Answers the instrument prompt from a script and records each message it was asked with.
class TScriptedInstrumentPrompt : public IInstrumentPrompt {
public:
    // Script of answers, consumed one per question; an empty optional stands for the administrator
    // choosing "later".
    std::deque<std::optional<TInstrumentChoice>> Answers;
    // Every message the prompt was shown, in order, so tests can count the questions and read the
    // reason repeated in the second one.
    QStringList Asked;

    std::optional<TInstrumentChoice> Ask(const TInstrumentChoice&, const QString& message) override
    {
        Asked << message;
        if (Answers.empty())
            return std::nullopt; // a question the script did not expect is left for later
        // The front entry is consumed whether it is a choice or "later", so the next question gets
        // the next answer.
        const bool later = !Answers.front();
        // The choice is copied before pop_front, which destroys the front entry.
        const TInstrumentChoice choice = later ? TInstrumentChoice{} : *Answers.front();
        Answers.pop_front();
        if (later)
            return std::nullopt;
        return choice;
    }
};

class TScriptedLogin : public ILoginPrompt {
public:
    TCredentials Account;
    // Every login attempt gets the scripted account, and the offer to create a new administrator
    // is always declined.
    std::optional<TCredentials> AskLogin(const QString&, const QString&) override { return Account; }
    std::optional<std::pair<QString, QString>> AskNewAdministrator(const QString&) override { return std::nullopt; }
};

// The main window of an installed workstation on its first start: the factory settings (no port, the camera
// devices) on a fresh database, with the prompts and messages answered by the test.
class FirstStartWindow : public ::testing::Test {
protected:
    // The prompt is installed before any window exists, so the first-start question reaches the
    // script. FPrompt only observes it; the installed owner keeps it alive.
    void SetUp() override
    {
        auto prompt = std::make_unique<TScriptedInstrumentPrompt>();
        FPrompt = prompt.get();
        FPreviousPrompt = InstallInstrumentPrompt(std::move(prompt));
        FSettingsFile = FDatabase.WriteSettingsFile();
        QString text = QString::fromUtf8(Contents(FSettingsFile));
        // The test database writes its own port value and synthetic cameras. Blanking that port
        // and switching to the devices turns them into the factory first start.
        text.replace(QStringLiteral("\ncomPort=") + QLatin1String(kNoInstrumentPort), QStringLiteral("\ncomPort="));
        text.replace(QStringLiteral("\nsource=synthetic"), QStringLiteral("\nsource=device"));
        Rewrite(text);
    }
    void TearDown() override
    {
        // The window is built from the module, so it goes first; then the previous prompt is put
        // back for the tests that follow.
        FWindow.reset();
        FModule.reset();
        InstallInstrumentPrompt(std::move(FPreviousPrompt));
    }
    void Rewrite(const QString& text)
    {
        QFile file(FSettingsFile);
        // Truncate so that a shorter text leaves no tail of the old file behind.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    // Shows the window with every command openable (the examination launcher counts its openings).
    bool Start()
    {
        FModule = std::make_unique<TDataModule1>();
        FWindow = std::make_unique<TfrmMain>(*FModule, FSettingsFile);
        // Every command gets a no-op opener so nothing real opens; only Novo Exame is counted.
        for (int k = 0; k < TfrmMain::kCommandCount; ++k)
            FWindow->SetOpener(static_cast<TfrmMain::TCommand>(k), [] {});
        FWindow->SetOpener(TfrmMain::TCommand::NewExamination, [this] { ++FLaunches; });
        // The spy is attached before show because startup, the first-start question included, runs
        // once the window is shown.
        QSignalSpy finished(FWindow.get(), &TfrmMain::StartupFinished);
        FWindow->show();
        EXPECT_TRUE(finished.wait(20000));
        // False both when the signal did not come within 20 seconds and when its first argument
        // reports a failed startup.
        return !finished.isEmpty() && finished.first().first().toBool();
    }
    QLabel* Label(const char* name) { return FWindow->findChild<QLabel*>(QString::fromLatin1(name)); }
    QString Light(const char* name) { return Label(name)->property("light").toString(); }
    void NovoExame() { FWindow->findChild<QToolButton*>(QStringLiteral("SpeedButton3"))->click(); }
    // Filters every dialog shown so far by a fragment of its text.
    QList<TScriptedDialogs::TShown> Warnings(const QString& containing)
    {
        QList<TScriptedDialogs::TShown> found;
        for (const auto& shown : FDialogs->Shown())
            if (shown.text.contains(containing))
                found << shown;
        return found;
    }

    TTestDatabase FDatabase;
    TIniSettingsScope FSettings;
    TScriptedDialogsScope FDialogs;
    // Owned by the installed prompt; it is valid from SetUp until TearDown swaps the prompt back.
    TScriptedInstrumentPrompt* FPrompt = nullptr;
    std::unique_ptr<IInstrumentPrompt> FPreviousPrompt;
    QString FSettingsFile;
    std::unique_ptr<TDataModule1> FModule;
    std::unique_ptr<TfrmMain> FWindow;
    // How many examinations actually opened through the Novo Exame opener.
    int FLaunches = 0;
};

TEST_F(FirstStartWindow, TheAdministratorChoosesDemonstrationAndTheStatusLineSaysSoWithoutRed)
{
    // A port anyone could create is refused with its reason; the question comes again with that reason.
    FPrompt->Answers = {Device(QStringLiteral("/tmp/polycyte-instrument-sim.tty")), Demonstration()};
    ASSERT_TRUE(Start());
    ASSERT_EQ(FPrompt->Asked.size(), 2);
    EXPECT_FALSE(FPrompt->Asked[0].isEmpty());
    EXPECT_TRUE(FPrompt->Asked[1].contains(QStringLiteral("qualquer usuário")));
    // The refused port also raises exactly one warning that names it.
    ASSERT_EQ(FDialogs->Shown().size(), 1);
    EXPECT_EQ(FDialogs->Shown()[0].kind, TScriptedDialogs::TKind::Warning);
    EXPECT_TRUE(FDialogs->LastText().contains(QStringLiteral("/tmp/polycyte-instrument-sim.tty")));

    EXPECT_EQ(Read(FSettingsFile, "HARDWARE", "comPort"), InstrumentPort::kSimulated);
    EXPECT_EQ(Read(FSettingsFile, "CAMERA", "source"), QStringLiteral("synthetic"));
    EXPECT_TRUE(Label("lblInstrumentState")->text().contains(QStringLiteral("modo de demonstração")));
    EXPECT_TRUE(Label("lblCameraState")->text().contains(QStringLiteral("sintéticas")));
    // The simulated instrument answers the status line's question; nothing turns red.
    QTest::qWait(500);
    EXPECT_EQ(Light("lblInstrumentState"), QStringLiteral("warning")) << Label("lblInstrumentState")->toolTip().toStdString();
    EXPECT_EQ(Light("lblCameraState"), QStringLiteral("warning"));

    NovoExame();
    EXPECT_EQ(FLaunches, 1);
    // Still one dialog: in demonstration mode Novo Exame opens the capture without saying
    // anything.
    EXPECT_EQ(FDialogs->Shown().size(), 1);
    // The next start asks nothing.
    FWindow.reset();
    ASSERT_TRUE(Start());
    EXPECT_EQ(FPrompt->Asked.size(), 2);
}

TEST_F(FirstStartWindow, AnAdministratorWhoLeavesItForLaterIsAskedAgainAtNovoExame)
{
    // A single "later" answer, so startup still finishes, with no port.
    FPrompt->Answers = {std::nullopt};
    ASSERT_TRUE(Start());
    EXPECT_EQ(FPrompt->Asked.size(), 1);
    EXPECT_EQ(Light("lblInstrumentState"), QStringLiteral("fault"));
    EXPECT_TRUE(Label("lblInstrumentState")->text().contains(QStringLiteral("nenhuma porta configurada")));

    // Not now: nothing opens, and the commands are there again.
    FDialogs->Answer(false);
    NovoExame();
    EXPECT_EQ(FLaunches, 0);
    EXPECT_EQ(FPrompt->Asked.size(), 1);
    ASSERT_EQ(FDialogs->Shown().size(), 1);
    EXPECT_TRUE(FDialogs->LastText().startsWith(QStringLiteral("Nenhuma porta do instrumento configurada.")));
    // Declining leaves the commands enabled, so Novo Exame can ask again.
    EXPECT_TRUE(FWindow->findChild<QAction*>(QStringLiteral("mnuNovoExame"))->isEnabled());

    // Now: the instrument's port and cameras are written and the examination opens.
    FDialogs->Answer(true);
    // This time the question at Novo Exame is answered with a device, which is written before the
    // capture opens.
    FPrompt->Answers = {Device(QStringLiteral("/dev/ttyUSB0"), 0, 1)};
    NovoExame();
    EXPECT_EQ(FLaunches, 1);
    EXPECT_EQ(Read(FSettingsFile, "HARDWARE", "comPort"), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(Read(FSettingsFile, "CAMERA", "source"), QStringLiteral("device"));
}

TEST_F(FirstStartWindow, AnOperatorIsToldPlainlyAndNovoExameSaysSoOnce)
{
    QString text = QString::fromUtf8(Contents(FSettingsFile));
    // Turns login on, so the scripted login decides who starts the window.
    text.replace(QStringLiteral("\nlogin=0\n"), QStringLiteral("\nlogin=1\n"));
    Rewrite(text);
    {
        const auto module = FDatabase.Connect();
        TUserAccounts accounts(*module);
        // One administrator and one operator are created through a separate connection, which
        // closes at the end of the block before the window starts.
        for (const auto& [login, role] : {std::pair{"chefe", TRole::Administrator}, std::pair{"ana", TRole::Operator}}) {
            TAccount account;
            account.Login = QString::fromLatin1(login);
            account.Name = account.Login;
            account.Role = role;
            accounts.Create(account, QStringLiteral("senha-%1").arg(account.Login), TSessionUser::WithoutLogin());
        }
    }
    auto login = std::make_unique<TScriptedLogin>();
    login->Account = {QStringLiteral("ana"), QStringLiteral("senha-ana")};
    auto previousLogin = InstallLoginPrompt(std::move(login));
    // Restores the previous login prompt even when an assertion leaves the test early.
    const auto restore = qScopeGuard([&] { InstallLoginPrompt(std::move(previousLogin)); });

    ASSERT_TRUE(Start());
    EXPECT_TRUE(FPrompt->Asked.isEmpty()) << "only an administrator chooses the port";
    const QString told = InstrumentPort::NoPortMessage(false);
    ASSERT_EQ(FDialogs->Shown().size(), 1);
    EXPECT_EQ(FDialogs->LastText(), told);
    // The operator cannot reach the instrument settings from the menu.
    EXPECT_FALSE(FWindow->findChild<QAction*>(QStringLiteral("mnuInstrumento"))->isEnabled());

    NovoExame();
    EXPECT_EQ(FLaunches, 0);
    // Two dialogs in all: the one at start and a single one at Novo Exame.
    EXPECT_EQ(FDialogs->Shown().size(), 2) << "said once, not the port's error and the instrument's";
    EXPECT_EQ(FDialogs->LastText(), told);
    EXPECT_TRUE(FPrompt->Asked.isEmpty());
    // Nothing was written on the operator's behalf; the port stays empty.
    EXPECT_EQ(Read(FSettingsFile, "HARDWARE", "comPort"), QString());
}

// The window itself: a refused port keeps it open with the reason under the fields; demonstration mode needs no
// port; "Agora não" gives up.
TEST(FirstStartPrompt, TheWindowSaysWhyAPortIsRefusedAndStaysOpen)
{
    TScriptedDialogsScope dialogs;
    const auto prompt = WindowInstrumentPrompt();
    // The zero-delay timer fires inside the event loop of the modal window that Ask opens, so fill
    // acts on that window while it is showing.
    const auto answer = [](std::function<void(QDialog&)> fill) {
        QTimer::singleShot(0, [fill] {
            auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // A failed ASSERT here leaves only the lambda, not the test.
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->objectName(), QStringLiteral("frmInstrument"));
            fill(*window);
        });
    };
    answer([](QDialog& window) {
        EXPECT_TRUE(window.findChild<QRadioButton*>(QStringLiteral("rbtDevice"))->isChecked());
        // A port under /tmp is refused inside the window itself: it stays open with the reason in
        // its label.
        window.findChild<QComboBox*>(QStringLiteral("cbxPort"))->setEditText(QStringLiteral("/tmp/porta.tty"));
        window.findChild<QSpinBox*>(QStringLiteral("spnMainCam"))->setValue(3);
        window.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        auto* refusal = window.findChild<QLabel*>(QStringLiteral("lblRefusal"));
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(refusal->isVisibleTo(&window));
        EXPECT_TRUE(refusal->text().contains(QStringLiteral("qualquer usuário")));
        // Choosing demonstration disables the port field, and OK then accepts without a port.
        window.findChild<QRadioButton*>(QStringLiteral("rbtDemonstration"))->setChecked(true);
        EXPECT_FALSE(window.findChild<QComboBox*>(QStringLiteral("cbxPort"))->isEnabled());
        window.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    const std::optional<TInstrumentChoice> chosen = prompt->Ask(TInstrumentChoice{}, QStringLiteral("Primeiro início"));
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(chosen->demonstration);
    // The refusal appeared only in the window's label; no separate dialog was raised.
    EXPECT_TRUE(dialogs->Shown().isEmpty());

    answer([](QDialog& window) {
        EXPECT_EQ(window.findChild<QComboBox*>(QStringLiteral("cbxPort"))->currentText(), QStringLiteral("/dev/ttyS9"));
        EXPECT_EQ(window.findChild<QSpinBox*>(QStringLiteral("spnAuxCam"))->value(), 4);
        window.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    // The window opens filled from the current choice, so its port and aux channel appear, and OK
    // returns them unchanged.
    const std::optional<TInstrumentChoice> kept = prompt->Ask(Device(QStringLiteral("/dev/ttyS9"), 0, 4), QString());
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->demonstration);
    EXPECT_EQ(kept->port, QStringLiteral("/dev/ttyS9"));
    EXPECT_EQ(kept->auxCamera, 4);

    // "Agora não" closes the window with no choice, so Ask returns an empty optional.
    answer([](QDialog& window) { window.findChild<QPushButton*>(QStringLiteral("btnLater"))->click(); });
    EXPECT_FALSE(prompt->Ask(TInstrumentChoice{}, QString()));
}

} // namespace
