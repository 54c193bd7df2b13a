// TSerial on a pseudo-terminal through QSerialPort, against polycyte-instrument-sim in its fault modes.
#include "InstrumentSim.h"
#include "LinkFolder.h"
#include "QtPrinters.h"
#include "ScriptedDialogs.h"
#include "UBCom.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Generous: a machine under load may be slow, but a wait that does not end is a fault.
constexpr int kWaitBoundMs = 3500;

class SimulatedInstrumentTest : public ::testing::Test {
protected:
    void SetUp() override { StartSimulator({}); }

    void StartSimulator(const QStringList& arguments)
    {
        const QString link = FFolder.Path(FFolder.UniqueName() + QStringLiteral(".tty"));
        FLink.reset();
        FSim.reset();
        FSim = std::make_unique<TInstrumentSim>(link, arguments);
        ASSERT_TRUE(FSim->Started()) << "polycyte-instrument-sim did not start";
        FLink = std::make_unique<TSerial>();
        ASSERT_TRUE(FLink->OpenLink(FFolder.WriteSettings(link))) << FDialogs->LastText().toStdString();
    }

    TLinkFolder FFolder;
    TScriptedDialogsScope FDialogs;
    std::unique_ptr<TInstrumentSim> FSim;
    std::unique_ptr<TSerial> FLink;
};

TEST_F(SimulatedInstrumentTest, RepliesAndFaultsGiveTheirCodes)
{
    const struct {
        const char* fault;
        bool accepted;
        TLinkError code;
    } cases[] = {
        {"fault none", true, TLinkError::None},
        {"fault status 5", false, TLinkError::UnknownCommand},
        {"fault reply R0A5000", false, TLinkError::UnexpectedReply},
        {"fault garbage", false, TLinkError::UnexpectedReply},
        {"fault partial", false, TLinkError::UnexpectedReply},
        {"fault slow 150", true, TLinkError::None},
        {"fault silent", false, TLinkError::NoReply},
        {"fault none", true, TLinkError::None},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(FSim->Control(QString::fromLatin1(c.fault))) << c.fault;
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(FLink->Transact(QStringLiteral("I001")), c.accepted) << c.fault;
        EXPECT_LT(clock.elapsed(), kWaitBoundMs) << c.fault;
        EXPECT_EQ(FLink->LastError(), c.code) << c.fault;
    }
    // Transact shows nothing of its own for these, not even for the mangled R0A5000.
    EXPECT_TRUE(FDialogs->Shown().isEmpty());
}

// The operator waits on a silent instrument: it is given up after about half a second, with some room for a
// loaded machine, and not before a slow reply could have come.
TEST_F(SimulatedInstrumentTest, ASilentInstrumentIsReportedWithinAboutHalfASecond)
{
    ASSERT_TRUE(FSim->Control(QStringLiteral("fault silent")));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(FLink->Transact(QStringLiteral("I001")));
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(FLink->LastError(), TLinkError::NoReply);
    EXPECT_GE(elapsed, 450);
    EXPECT_LT(elapsed, 1500);
}

TEST_F(SimulatedInstrumentTest, AnUnknownCommandIsReportedWithTheCommand)
{
    ASSERT_TRUE(FSim->Control(QStringLiteral("fault status 5")));
    EXPECT_FALSE(FLink->SetLight(3, 1));
    EXPECT_EQ(FLink->LastError(), TLinkError::UnknownCommand);
    EXPECT_TRUE(FDialogs->LastText().startsWith(
        QStringLiteral("COMANDO DESCONHECIDO PELO HARDWARE\n\nO comando enviado :L003\n")));
}

TEST_F(SimulatedInstrumentTest, SetLightSendsOneCommandPerLight)
{
    for (int light = 1; light <= 8; ++light)
        EXPECT_TRUE(FLink->SetLight(light, 1)) << light;
    EXPECT_EQ(FSim->Received(8), (QStringList{"L001", "L002", "L003", "L004", "L005", "L006", "C001", "I001"}));
    EXPECT_TRUE(FLink->SendStop());
    EXPECT_EQ(FSim->Received(9).value(8), QStringLiteral("S000"));
    EXPECT_TRUE(FDialogs->Shown().isEmpty());
}

TEST_F(SimulatedInstrumentTest, VersionRepliesAreCheckedForTheirEndAndForm)
{
    EXPECT_EQ(FLink->GetVersion(), QStringLiteral("01.00 15/03/2010"));
    EXPECT_TRUE(FLink->CheckHardware());
    EXPECT_TRUE(FDialogs->Shown().isEmpty());

    // A reply that is no version of this instrument is invalid hardware; no reply at all is said as such (an
    // instrument switched off is no other instrument).
    const struct {
        const char* fault;
        const char* version; // what GetVersion returns
        TLinkError versionCode;
        TLinkError checkCode;
        const char* message;
    } cases[] = {
        {"fault reply 01.00 15/03/2010", "", TLinkError::UnexpectedReply, TLinkError::InvalidHardware,
         "HARDWARE INVÁLIDO!\n\n"}, // no end mark
        {"fault reply 1.0 15/03/2010<F>", "1.0 15/03/2010", TLinkError::None, TLinkError::InvalidHardware,
         "HARDWARE INVÁLIDO!\n\n"},
        {"fault reply 01.00 31/02/2010<F>", "01.00 31/02/2010", TLinkError::None, TLinkError::InvalidHardware,
         "HARDWARE INVÁLIDO!\n\n"},
        {"fault reply 0100<F>", "0100", TLinkError::None, TLinkError::InvalidHardware, "HARDWARE INVÁLIDO!\n\n"},
        {"fault silent", "", TLinkError::NoReply, TLinkError::NoReply, "O HARDWARE NÃO RESPONDEU!\n\n"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(FSim->Control(QString::fromLatin1(c.fault))) << c.fault;
        EXPECT_EQ(FLink->GetVersion(), QString::fromLatin1(c.version)) << c.fault;
        EXPECT_EQ(FLink->LastError(), c.versionCode) << c.fault;
        FDialogs->Clear();
        EXPECT_FALSE(FLink->CheckHardware()) << c.fault;
        EXPECT_EQ(FLink->LastError(), c.checkCode) << c.fault;
        EXPECT_TRUE(FDialogs->LastText().startsWith(QString::fromUtf8(c.message))) << c.fault;
    }
}

TEST_F(SimulatedInstrumentTest, AnotherVersionTextIsPassedOn)
{
    StartSimulator({QStringLiteral("--version"), QStringLiteral("02.13 01/12/2023")});
    EXPECT_EQ(FLink->GetVersion(), QStringLiteral("02.13 01/12/2023"));
    EXPECT_TRUE(FLink->CheckHardware());
}

TEST_F(SimulatedInstrumentTest, JoystickMessagesReachTheOwnerWhileIdle)
{
    QSignalSpy received(FLink.get(), &TSerial::Received);
    for (const char* message : {"J", "K"}) {
        ASSERT_TRUE(FSim->Control(message[0] == 'J' ? QStringLiteral("press") : QStringLiteral("release")));
        // A message is two bytes; they may come in two notices.
        QByteArray bytes;
        QElapsedTimer clock;
        clock.start();
        while (bytes.size() < 2 && clock.elapsed() < kWaitBoundMs)
            if (received.wait(kWaitBoundMs))
                bytes += FLink->ReadWaiting();
        EXPECT_EQ(bytes.size(), 2);
        EXPECT_EQ(TSerial::Unscramble(bytes), QString::fromLatin1(message));
    }
    // A command right after is answered as usual.
    EXPECT_TRUE(FLink->SetLight(7, 1));
}

TEST_F(SimulatedInstrumentTest, AVanishedInstrumentIsAPortFailure)
{
    FSim.reset();
    EXPECT_FALSE(FLink->Transact(QStringLiteral("I001")));
    EXPECT_EQ(FLink->LastError(), TLinkError::PortFailure);
}

} // namespace
