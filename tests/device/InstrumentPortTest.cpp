// The instrument's port as the settings name it: a folder anyone may write in is refused with its reason,
// demonstration mode answers as the instrument with no port at all, and a workstation without a port says so
// once, in words the operator can act on.
#include "InstrumentPort.h"
#include "LinkFolder.h"
#include "ScriptedDialogs.h"
#include "UBCom.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

bool MakeFolder(const QString& path, mode_t mode)
{
    return QDir().mkpath(path) && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

TEST(FirstStartPort, APortInAFolderAnyUserWritesInIsRefusedWithItsReason)
{
    QTemporaryDir root; // 0700 below /tmp: the user's own, under a sticky folder
    ASSERT_TRUE(root.isValid());
    const QString open = root.filePath(QStringLiteral("aberta"));
    const QString sticky = root.filePath(QStringLiteral("comum"));
    const QString mine = sticky + QStringLiteral("/minha");
    ASSERT_TRUE(MakeFolder(open, 0777));
    ASSERT_TRUE(MakeFolder(sticky, 01777));
    ASSERT_TRUE(MakeFolder(mine, 0700));

    struct TCase {
        QString port;
        QString unsafeFolder; // empty: accepted
    };
    const TCase cases[] = {
        {QStringLiteral("/tmp/polycyte-instrument-sim.tty"), QStringLiteral("/tmp")},
        // A folder not made yet: anyone may make it.
        {QStringLiteral("/tmp/%1-ausente/porta.tty").arg(QDir(root.path()).dirName()), QStringLiteral("/tmp")},
        {open + QStringLiteral("/porta.tty"), open},
        {open + QStringLiteral("/sub/porta.tty"), open},
        {sticky + QStringLiteral("/porta.tty"), sticky}, // sticky protects a name only while it exists
        {mine + QStringLiteral("/porta.tty"), QString()},
        {root.filePath(QStringLiteral("porta.tty")), QString()},
        {QStringLiteral("/dev/ttyUSB0"), QString()},
        {QStringLiteral("ttyUSB0"), QString()}, // a bare name is a device of /dev
        {QStringLiteral("/dev/serial/by-id/usb-FTDI-if00-port0"), QString()},
        {QStringLiteral(""), QString()},
        {InstrumentPort::kSimulated, QString()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.port.toStdString());
        const QString reason = InstrumentPort::UnsafeFolderReason(c.port);
        if (c.unsafeFolder.isEmpty()) {
            EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
            continue;
        }
        EXPECT_TRUE(reason.contains(QStringLiteral("qualquer usuário"))) << reason.toStdString();
        EXPECT_TRUE(reason.contains(QStringLiteral("pasta %1,").arg(c.unsafeFolder))) << reason.toStdString();
        EXPECT_TRUE(reason.contains(c.port)) << reason.toStdString();
    }
}

class FirstStartLink : public ::testing::Test {
protected:
    TLinkFolder FFolder;
    TScriptedDialogsScope FDialogs;
};

TEST_F(FirstStartLink, DemonstrationModeAnswersAsTheInstrumentWithNoPort)
{
    TSerial link;
    ASSERT_TRUE(link.OpenLink(FFolder.WriteSettings(InstrumentPort::kSimulated))) << FDialogs->LastText().toStdString();
    EXPECT_TRUE(link.CheckHardware());
    EXPECT_TRUE(TSerial::WellFormedVersion(link.GetVersion()));
    EXPECT_TRUE(link.SetLight(8, 1));
    EXPECT_TRUE(link.SetLight(7, 1));
    EXPECT_TRUE(link.SetLight(3, 1));
    EXPECT_TRUE(link.SendStop());
    // A command the instrument does not know fails as the instrument would have it.
    EXPECT_FALSE(link.Transact(QStringLiteral("X001")));
    EXPECT_EQ(link.LastError(), TLinkError::UnknownCommand);
    EXPECT_TRUE(FDialogs->Shown().isEmpty()) << FDialogs->LastText().toStdString();
}

TEST_F(FirstStartLink, NoPortOrAPortAnyoneCouldPlaceIsSaidOnceAndNothingIsOpened)
{
    struct TCase {
        const char* name;
        QString port;
        QString said;
    };
    const TCase cases[] = {
        {"no port", QString(), QStringLiteral("Nenhuma porta do instrumento configurada.")},
        {"blank", QStringLiteral("   "), QStringLiteral("Nenhuma porta do instrumento configurada.")},
        {"/tmp", QStringLiteral("/tmp/polycyte-instrument-sim.tty"), QStringLiteral("qualquer usuário")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        FDialogs->Clear();
        TSerial link;
        EXPECT_FALSE(link.OpenLink(FFolder.WriteSettings(c.port)));
        EXPECT_EQ(link.LastError(), TLinkError::PortFailure);
        ASSERT_EQ(FDialogs->Shown().size(), 1);
        EXPECT_TRUE(FDialogs->LastText().contains(c.said)) << FDialogs->LastText().toStdString();
        // Not an instrument fault: nothing goes to the hardware log.
        EXPECT_TRUE(FFolder.LogLines().isEmpty());
    }
}

} // namespace
