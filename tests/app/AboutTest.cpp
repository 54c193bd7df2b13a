// The About box: the program's version from the build, the database's from DB_INFO and the instrument's
// through a link of its own, against the simulator on a pseudo-terminal and without an instrument.
#include "AboutVersions.h"
#include "CameraTestSupport.h"
#include "InstrumentSim.h"
#include "LinkFolder.h"
#include "ProgramFolder.h"
#include "QtPrinters.h"
#include "RecordingShell.h"
#include "SchemaUpgrade.h"
#include "ScriptedDialogs.h"
#include "TestDatabase.h"
#include "UBCom.h"
#include "UfrmAbout.h"
#include "UfrmDataModule.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

namespace {

TEST(AboutVersionsTest, AnInstrumentVersionBeginningWith0100IsShortenedAndAnyOtherShownInFull)
{
    const std::pair<const char*, const char*> cases[] = {
        {"01.00 15/03/2010", "Versão: 1.0.0.0"},
        {"01.00", "Versão: 1.0.0.0"},
        {"01.0099 qualquer", "Versão: 1.0.0.0"},
        {"01.01 15/03/2010", "Versão: 01.01 15/03/2010"},
        {"1.00 15/03/2010", "Versão: 1.00 15/03/2010"},
        {"02.10 01/02/2024", "Versão: 02.10 01/02/2024"},
        {"", "Versão: "},
    };
    for (const auto& [version, row] : cases)
        EXPECT_EQ(InstrumentVersionRow(QString::fromUtf8(version)), QString::fromUtf8(row)) << version;
}

// Checks both that the text matches the build's own version and that it has four dot-separated
// numbers.
TEST(AboutVersionsTest, TheProgramVersionIsTheOneOfTheBuild)
{
    EXPECT_EQ(GetFileVersionText(), ProgramFolder::VersionText());
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(GetFileVersionText()).hasMatch())
        << GetFileVersionText().toStdString();
}

// The box over a fresh database, with the settings naming the instrument's port.
class AboutBoxTest : public TDatabaseSuite {
protected:
    // Each test gets a module connected to its own fresh database. AboutBoxTest::Show takes the
    // module, so a test can pass an unconnected one instead.
    void SetUp() override { FModule = FDatabase->Connect(); }
    // FWindow is a QPointer, so it is null once a test has deleted the box itself, and deleting
    // null does nothing.
    void TearDown() override { delete FWindow; }

    // Starts the simulator and names its pseudo-terminal as the instrument's port.
    void StartSimulator(const QStringList& arguments = {})
    {
        const QString link = FLinkFolder.Path(FLinkFolder.UniqueName() + QStringLiteral(".tty"));
        FSim.reset(); // the link's path is taken until the previous simulator has gone
        FSim = std::make_unique<TInstrumentSim>(link, arguments);
        ASSERT_TRUE(FSim->Started()) << "polycyte-instrument-sim did not start";
        // The box reads the port from this setting, so from here on it opens the simulator's
        // pseudo-terminal.
        FSettings.Set("HARDWARE", "comPort", link);
    }
    void Show(TDataModule1& module)
    {
        FWindow = new TfrmAbout(FShell, module);
        FWindow->show();
    }
    QStringList Rows()
    {
        QStringList rows;
        // The software, database and instrument value labels, in that order. A missing label
        // yields a "(sem name)" placeholder, so the comparison shows which label is absent.
        for (const char* name : {"lbl_Abt_Soft_Value", "Lbl_Abt_DB_Value", "Lbl_Abt_Hard_Value"}) {
            auto* label = FWindow->findChild<QLabel*>(QString::fromLatin1(name));
            rows << (label ? label->text() : QStringLiteral("(sem %1)").arg(QLatin1String(name)));
        }
        return rows;
    }
    QStringList Errors()
    {
        QStringList texts;
        // Keeps the caption and only the first line of each dialog, so cases can match a message's
        // opening without its details.
        for (const auto& shown : FDialogs->Shown())
            texts << shown.caption + QStringLiteral(": ") + shown.text.section(QLatin1Char('\n'), 0, 0);
        return texts;
    }

    // The expected rows when the build and the database versions are read correctly.
    const QString kSoftware = QStringLiteral("Versão: ") + ProgramFolder::VersionText();
    const QString kDatabase = QStringLiteral("Versão: ") + QLatin1String(SchemaUpgrade::kCurrentVersion);
    TLinkFolder FLinkFolder;
    TCameraSettings FSettings;
    TScriptedDialogsScope FDialogs;
    TRecordingShell FShell;
    std::unique_ptr<TInstrumentSim> FSim;
    std::unique_ptr<TDataModule1> FModule;
    QPointer<TfrmAbout> FWindow;
};

TEST_F(AboutBoxTest, WithTheInstrumentTheThreeVersionsShowAndOnlyTheVersionIsAskedFor)
{
    const std::pair<const char*, const char*> cases[] = {
        {"01.00 15/03/2010", "Versão: 1.0.0.0"},
        {"02.10 01/02/2024", "Versão: 02.10 01/02/2024"},
    };
    for (const auto& [version, row] : cases) {
        // The simulator reports the given version string, which the third row must show shortened
        // or in full.
        StartSimulator({QStringLiteral("--version"), QString::fromUtf8(version)});
        Show(*FModule);
        EXPECT_EQ(Rows(), (QStringList{kSoftware, kDatabase, QString::fromUtf8(row)})) << version;
        EXPECT_EQ(FWindow->windowTitle(), QStringLiteral("Sobre"));
        EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString();
        QTest::mouseClick(FWindow->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        EXPECT_FALSE(FWindow->isVisible());
        // Deleting the box releases its link before the probe opens the same port.
        delete FWindow;

        // The box's link has gone. A command of this test's own reaches the instrument after anything that
        // link sent: between the two version requests of the box and it, nothing (no start, light or stop).
        TSerial probe;
        ASSERT_TRUE(probe.OpenLink(FSettings.Path));
        ASSERT_TRUE(probe.Transact(QStringLiteral("V000")));
        // Three V000 commands are expected: the box's two version requests and then the probe's
        // own.
        EXPECT_EQ(FSim->Received(3), (QStringList{"V000", "V000", "V000"})) << version;
    }
    // One shown box per case, and each gives the menu back once.
    EXPECT_EQ(FShell.FEnabled, 2);
}

TEST_F(AboutBoxTest, WithoutAnInstrumentTheRowSaysWhatFailedAfterTheLinksOwnMessage)
{
    struct TCase {
        const char* situation;
        std::function<void()> arrange;
        const char* row;
        const char* message; // the first line of the link's message
    };
    // A path in the link folder where no terminal exists, so opening the port fails.
    const QString missingPort = FLinkFolder.Path(QStringLiteral("nenhuma-porta.tty"));
    const TCase cases[] = {
        {"no port", [&] { FSettings.Set("HARDWARE", "comPort", missingPort); }, "Erro!", "ERRO: "},
        {"silent instrument",
         [&] {
             StartSimulator();
             // The silent fault makes the simulator stop answering. The row then reads "Não
             // Conectado!", not the "Erro!" of a port that cannot be opened.
             ASSERT_TRUE(FSim->Control(QStringLiteral("fault silent")));
         },
         "Não Conectado!", "ERRO: O HARDWARE NÃO RESPONDEU!"}, // silent, not another instrument
        {"no settings file", [&] { QFile::remove(FSettings.Path); }, "Erro!", "ERRO: O arquivo de inicialização "},
    };
    for (const TCase& c : cases) {
        // Cleared per case, so exactly one dialog from this case is counted.
        FDialogs->Clear();
        c.arrange();
        Show(*FModule);
        EXPECT_EQ(Rows(), (QStringList{kSoftware, kDatabase, QString::fromUtf8(c.row)})) << c.situation;
        ASSERT_EQ(FDialogs->Shown().size(), 1) << c.situation;
        EXPECT_EQ(FDialogs->Shown().front().kind, TScriptedDialogs::TKind::Error) << c.situation;
        EXPECT_TRUE(Errors().front().startsWith(QString::fromUtf8(c.message))) << Errors().front().toStdString();
        delete FWindow;
    }
}

// Started without a version argument, the simulator answers with a version the row shortens to
// 1.0.0.0. That row shows the instrument is still asked after the database fails.
TEST_F(AboutBoxTest, ADatabaseErrorIsReportedAndTheRowSaysSoWhileTheInstrumentIsStillAsked)
{
    StartSimulator();
    TDataModule1 unconnected;
    Show(unconnected);
    EXPECT_EQ(Rows(), (QStringList{kSoftware, QStringLiteral("Erro!"), QStringLiteral("Versão: 1.0.0.0")}));
    ASSERT_EQ(FDialogs->Shown().size(), 1);
    EXPECT_EQ(FDialogs->Shown().front().kind, TScriptedDialogs::TKind::Error);
}

TEST_F(AboutBoxTest, ClosingTheBoxInAnyWayGivesTheMenuBackOnce)
{
    FSettings.Set("HARDWARE", "comPort", FLinkFolder.Path(QStringLiteral("nenhuma-porta.tty")));
    // The port does not exist, so the box shows immediately with its error, with no simulator
    // needed.
    Show(*FModule);
    FWindow->close();
    // A second way of closing after close(). The menu must still be enabled only once and never
    // disabled again.
    FWindow->reject();
    EXPECT_EQ(FShell.FEnabled, 1);
    EXPECT_EQ(FShell.FDisabled, 0);
}

} // namespace
