// The workstation as a process: a logout, a system shutdown or Ctrl+C closes it in order, with its
// connection, and exit status 0, whether start-up connected or failed.
#include "TestDatabase.h"
#include "UfrmDataModule.h"
#include "WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Counts the connections the given process holds on the database.
int AttachmentsOf(const TTestDatabase& database, qint64 pid)
{
    const auto module = database.Connect();
    QSqlQuery query(module->Database());
    query.prepare(QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$REMOTE_PID = :pid"));
    query.bindValue(QStringLiteral(":pid"), pid);
    if (!query.exec() || !query.next())
        return -1;
    return query.value(0).toInt();
}

// Copies the program into the test database's folder, beside a settings file that names that database
// (or, with a broken path, a database that does not exist), and starts it on the offscreen platform.
void StartWorkstation(const TTestDatabase& database, QProcess& process, bool reachable)
{
    const QString program = QDir(database.Folder()).filePath(QStringLiteral("polycyte"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(POLYCYTE_PROGRAM), program));
    const QString settings = database.WriteSettingsFile();
    if (!reachable) {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        text.replace(database.Path(), QStringLiteral("/nonexistent/Polycyte.FDB"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(database.Folder());
    process.start(program, {});
    ASSERT_TRUE(process.waitForStarted(10000));
}

TEST(ShutdownSignalTest, EachSignalClosesTheConnectedWorkstationInOrder)
{
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        TTestDatabase database;
        QProcess process;
        StartWorkstation(database, process, true);
        // Connected once the server lists its attachment.
        ASSERT_TRUE(WaitUntil([&] { return AttachmentsOf(database, process.processId()) == 1; }, 20000));
        ::kill(static_cast<pid_t>(process.processId()), signalNumber);
        ASSERT_TRUE(process.waitForFinished(20000)) << "signal " << signalNumber;
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "signal " << signalNumber;
        EXPECT_EQ(process.exitCode(), 0) << "signal " << signalNumber;
        EXPECT_EQ(AttachmentsOf(database, process.processId()), 0);
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        EXPECT_FALSE(errors.contains(QStringLiteral("still in use"))) << errors.toStdString();
    }
}

TEST(ShutdownSignalTest, SigtermEndsTheWorkstationAfterAFailedConnection)
{
    TTestDatabase database;
    QProcess process;
    StartWorkstation(database, process, false);
    // The failure is reported in a message box that stays open; the signal must still end the program.
    QTest::qWait(3000);
    ASSERT_EQ(process.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

} // namespace
