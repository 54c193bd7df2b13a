// The main window's status line over a real database and the instrument simulator on a pseudo-terminal:
// connected and disconnected database, simulator present, absent, silent, arriving later, and busy with an
// examination; cameras as the settings file names them.
#include "StatusLine.h"
#include "InstrumentSim.h"
#include "ProcessStateGuards.h"
#include "QtPrinters.h"
#include "ScriptedDialogs.h"
#include "TestDatabase.h"
#include "UBIniSettings.h"
#include "UfrmDataModule.h"
#include "UfrmMain.h"
#include "WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class StatusLineTest : public TDatabaseSuite {
protected:
    void TearDown() override
    {
        FWindow.reset();
        FModule.reset();
    }

    // A settings file on the test database whose instrument port is a link no other test uses.
    QString Settings(bool reachableServer = true)
    {
        const QString path = FDatabase->WriteSettingsFile(QStringLiteral("status.ini"));
        TBIniSettings::WriteValue(path, QStringLiteral("Str"), false, FLink, QStringLiteral("comPort"),
                                  QStringLiteral("HARDWARE"));
        if (!reachableServer) // port 1 on the loopback: nothing listens there, like a stopped server
            TBIniSettings::WriteValue(path, QStringLiteral("Str"), false, QStringLiteral("127.0.0.1/1"),
                                      QStringLiteral("host"), QStringLiteral("DATABASE"));
        return path;
    }

    bool Start(const QString& settingsFile)
    {
        FWindow.reset();
        FModule = std::make_unique<TDataModule1>();
        FWindow = std::make_unique<TfrmMain>(*FModule, settingsFile);
        QSignalSpy finished(FWindow.get(), &TfrmMain::StartupFinished);
        FWindow->show();
        EXPECT_TRUE(finished.wait(10000));
        return !finished.isEmpty() && finished.first().first().toBool();
    }

    QLabel* Label(const char* name) const { return FWindow->findChild<QLabel*>(QString::fromUtf8(name)); }
    QString Text(const char* name) const { return Label(name)->text(); }
    QString Light(const char* name) const { return Label(name)->property("light").toString(); }
    bool Shows(const char* name, const QString& text)
    {
        return WaitUntil([&] { return Text(name) == text; });
    }

    QTemporaryDir FFolder;
    const QString FLink = FFolder.filePath(QDir(FFolder.path()).dirName() + QStringLiteral(".tty"));
    TIniSettingsScope FSettings;
    TScriptedDialogsScope FDialogs;
    std::unique_ptr<TDataModule1> FModule;
    std::unique_ptr<TfrmMain> FWindow;
};

TEST_F(StatusLineTest, ConnectedDatabaseAndTheSimulatorPresent)
{
    TInstrumentSim sim(FLink);
    ASSERT_TRUE(sim.Started());
    ASSERT_TRUE(Start(Settings()));
    EXPECT_EQ(Text("lblDatabaseState"),
              QStringLiteral("Banco de dados: %1 no servidor %2").arg(FDatabase->Path(), FDatabase->Connection().host));
    EXPECT_EQ(Light("lblDatabaseState"), QStringLiteral("ok"));
    EXPECT_TRUE(Shows("lblInstrumentState", QStringLiteral("Instrumento: simulador em %1, identificado").arg(FLink)))
        << Text("lblInstrumentState").toStdString();
    EXPECT_EQ(Light("lblInstrumentState"), QStringLiteral("ok"));
    EXPECT_TRUE(Label("lblInstrumentState")->toolTip().contains(QStringLiteral("01.00 15/03/2010")));
    EXPECT_EQ(sim.Received(1), QStringList{QStringLiteral("V000")}); // a version request, nothing that acts
    EXPECT_EQ(Text("lblCameraState"), QStringLiteral("Câmeras: imagens sintéticas"));
    EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString();
}

TEST_F(StatusLineTest, DisconnectedDatabaseAndTheSimulatorAbsent)
{
    EXPECT_FALSE(Start(Settings(false)));
    const QString database = Text("lblDatabaseState");
    EXPECT_TRUE(database.startsWith(
        QStringLiteral("Sem conexão com o banco de dados \"127.0.0.1/1:%1\": ").arg(FDatabase->Path())))
        << database.toStdString();
    EXPECT_TRUE(database.contains(QStringLiteral("network request"))) << database.toStdString();
    EXPECT_TRUE(database.endsWith(QStringLiteral("Cadastros e exames indisponíveis."))) << database.toStdString();
    EXPECT_EQ(Light("lblDatabaseState"), QStringLiteral("fault"));
    EXPECT_EQ(Text("lblInstrumentState"), QStringLiteral("Instrumento: porta %1 não encontrada").arg(FLink));
    EXPECT_EQ(Light("lblInstrumentState"), QStringLiteral("fault"));
    EXPECT_EQ(Text("lblCameraState"), QStringLiteral("Câmeras: imagens sintéticas"));
    // The connection failure itself is the one message shown; the status line adds none.
    EXPECT_EQ(FDialogs->Shown().size(), 1);
}

// The window never waits for the instrument: a silent one is shown as being asked, then as not identified.
TEST_F(StatusLineTest, ASilentInstrumentIsAskedWithoutHoldingTheWindow)
{
    TInstrumentSim sim(FLink);
    ASSERT_TRUE(sim.Started());
    ASSERT_TRUE(sim.Control(QStringLiteral("fault silent")));
    ASSERT_TRUE(Start(Settings()));
    ASSERT_TRUE(
        Shows("lblInstrumentState", QStringLiteral("Instrumento: simulador em %1, não identificado").arg(FLink)));
    EXPECT_TRUE(Label("lblInstrumentState")->toolTip().contains(QStringLiteral("não respondeu")));

    ASSERT_TRUE(sim.Control(QStringLiteral("fault none")));
    QTest::mouseClick(Label("lblInstrumentState"), Qt::LeftButton); // ask again
    // The click returned before the answer could have come.
    EXPECT_EQ(Text("lblInstrumentState"), QStringLiteral("Instrumento: simulador em %1, verificando…").arg(FLink));
    EXPECT_TRUE(Shows("lblInstrumentState", QStringLiteral("Instrumento: simulador em %1, identificado").arg(FLink)));
    EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString();
}

TEST_F(StatusLineTest, TheInstrumentIsFollowedAsItComesAndGoes)
{
    ASSERT_TRUE(Start(Settings()));
    EXPECT_EQ(Text("lblInstrumentState"), QStringLiteral("Instrumento: porta %1 não encontrada").arg(FLink));
    {
        TInstrumentSim sim(FLink);
        ASSERT_TRUE(sim.Started());
        EXPECT_TRUE(
            Shows("lblInstrumentState", QStringLiteral("Instrumento: simulador em %1, identificado").arg(FLink)))
            << Text("lblInstrumentState").toStdString();
    }
    EXPECT_TRUE(Shows("lblInstrumentState", QStringLiteral("Instrumento: porta %1 não encontrada").arg(FLink)))
        << Text("lblInstrumentState").toStdString();
}

// While an examination window is open the instrument is not asked at all; once it closes it is asked again.
TEST_F(StatusLineTest, TheLinkOfAnOpenExaminationIsLeftAlone)
{
    TInstrumentSim sim(FLink);
    ASSERT_TRUE(sim.Started());
    ASSERT_TRUE(Start(Settings()));
    ASSERT_TRUE(Shows("lblInstrumentState", QStringLiteral("Instrumento: simulador em %1, identificado").arg(FLink)));
    ASSERT_EQ(sim.Received(1).size(), 1);

    QPointer<QWidget> examination = new QWidget;
    examination->setObjectName(QStringLiteral("frmExamination"));
    FWindow->AddChildWindow(examination);
    EXPECT_EQ(Text("lblInstrumentState"), QStringLiteral("Instrumento: simulador em %1, em uso pelo exame").arg(FLink));
    QTest::mouseClick(Label("lblInstrumentState"), Qt::LeftButton);
    // Several looks of the status line go by; none of them talks to the instrument.
    QTest::qWait(2 * TStatusLine::kLookIntervalMs + 500);
    EXPECT_EQ(sim.Received(1).size(), 1);
    EXPECT_EQ(Text("lblInstrumentState"), QStringLiteral("Instrumento: simulador em %1, em uso pelo exame").arg(FLink));

    examination->parentWidget()->close();
    ASSERT_TRUE(WaitUntil([&] { return examination.isNull(); }));
    EXPECT_TRUE(Shows("lblInstrumentState", QStringLiteral("Instrumento: simulador em %1, identificado").arg(FLink)));
    EXPECT_EQ(sim.Received(2).size(), 2);
}

// The configuration dialog writes the settings file: the cameras' indicator follows it.
TEST_F(StatusLineTest, TheCameraSourceFollowsTheSettingsFile)
{
    const QString settings = Settings();
    ASSERT_TRUE(Start(settings));
    const auto set = [&](const char* key, const QString& value) {
        TBIniSettings::WriteValue(settings, QStringLiteral("Str"), false, value, QLatin1String(key),
                                  QStringLiteral("CAMERA"));
    };
    set("mainCamChannel", QStringLiteral("98"));
    set("auxCamChannel", QStringLiteral("99"));
    set("source", QStringLiteral("device"));
    EXPECT_TRUE(Shows("lblCameraState", QStringLiteral("Câmeras: /dev/video98 e /dev/video99 ausente")))
        << Text("lblCameraState").toStdString();
    EXPECT_EQ(Light("lblCameraState"), QStringLiteral("fault"));
    set("source", QStringLiteral("replay:") + FFolder.path());
    EXPECT_TRUE(Shows("lblCameraState", QStringLiteral("Câmeras: reprodução de ") + FFolder.path()))
        << Text("lblCameraState").toStdString();
}

} // namespace
