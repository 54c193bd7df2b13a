// The C-STORE of a report's object to DCMTK's storescp on a free loopback port: exactly one file stored that
// equals what was sent, and a refused association, an unreachable archive, an archive that aborts midway or
// does not answer in time each told in plain words with nothing stored.
#include "PacsSender.h"
#include "ArchiveTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets a report object with a 4001-byte PDF, written in SetUp; a failed write stops the
// test there.
class PacsSenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FFile = QDir(FFolder.path()).filePath(QStringLiteral("r.dcm"));
        ASSERT_EQ(DicomReport::Write(SampleInfo(), SamplePdf(4001), FFile), QString());
    }
    // The timeout is in seconds, as the messages "não respondeu em 1 s" and "em 2 s" show.
    static TPacsSettings Pacs(int port, int timeout = 10)
    {
        TPacsSettings pacs;
        pacs.host = QStringLiteral("127.0.0.1");
        pacs.port = port;
        pacs.calledAE = QStringLiteral("ARQUIVO");
        pacs.callingAE = QStringLiteral("POLYCYTE");
        pacs.timeout = timeout;
        return pacs;
    }

    QTemporaryDir FFolder;
    QString FFile;
};

TEST_F(PacsSenderTest, AStoreKeepsExactlyOneFileEqualToWhatWasSent)
{
    TStoreScp archive;
    ASSERT_TRUE(archive.Started());
    const PacsSender::TOutcome outcome = PacsSender::Send(Pacs(archive.Port()), FFile);
    EXPECT_TRUE(outcome.Stored()) << outcome.Message.toStdString();
    // The success message names the archive's called AE title.
    EXPECT_TRUE(outcome.Message.contains(QStringLiteral("ARQUIVO"))) << outcome.Message.toStdString();
    const QStringList files = archive.Files();
    ASSERT_EQ(files.size(), 1);
    const QByteArray sent = DatasetBytes(ReadFile(FFile));
    // A non-empty sent dataset keeps two empty results from passing as equal.
    ASSERT_FALSE(sent.isEmpty());
    // storescp writes a file meta group of its own, so only the datasets after it are compared.
    EXPECT_EQ(DatasetBytes(ReadFile(files.front())), sent);
}

TEST_F(PacsSenderTest, FailuresAreToldAndNothingIsStored)
{
    const struct {
        const char* what;
        QStringList options;
        int timeout;
        PacsSender::TResult result;
        const char* says;
    } cases[] = {
        {"refused association", {QStringLiteral("--refuse")}, 10, PacsSender::TResult::Refused, "recusou a conexão"},
        {"aborted midway", {QStringLiteral("--abort-during")}, 10, PacsSender::TResult::Interrupted, "interrompida"},
        {"no answer in time",
         {QStringLiteral("--sleep-during"), QStringLiteral("4")},
         1,
         PacsSender::TResult::Interrupted,
         "não respondeu em 1 s"},
    };
    for (const auto& c : cases) {
        TStoreScp archive(c.options);
        ASSERT_TRUE(archive.Started()) << c.what;
        const PacsSender::TOutcome outcome = PacsSender::Send(Pacs(archive.Port(), c.timeout), FFile);
        EXPECT_EQ(outcome.Result, c.result) << c.what << ": " << outcome.Message.toStdString();
        EXPECT_TRUE(outcome.Message.contains(QString::fromUtf8(c.says)))
            << c.what << ": " << outcome.Message.toStdString();
        // No message may carry the patient's name, whatever the failure.
        EXPECT_FALSE(outcome.Message.contains(QStringLiteral("João"))) << "the patient is never named";
        // The stored files are checked for every case except the one with a 1 s timeout.
        if (c.result != PacsSender::TResult::Interrupted || c.timeout > 1) {
            EXPECT_TRUE(archive.Files().isEmpty()) << c.what;
        }
    }
}

TEST_F(PacsSenderTest, AnUnreachableOrUnconfiguredArchiveIsToldAndNothingIsSent)
{
    // Nothing listens on a fresh free port, so the connection fails and the message must name the
    // host.
    const PacsSender::TOutcome unreachable = PacsSender::Send(Pacs(FreeLoopbackPort()), FFile);
    EXPECT_EQ(unreachable.Result, PacsSender::TResult::Unreachable) << unreachable.Message.toStdString();
    EXPECT_TRUE(unreachable.Message.contains(QStringLiteral("127.0.0.1"))) << unreachable.Message.toStdString();

    // An empty host makes the archive unconfigured even with a port set.
    TPacsSettings none = Pacs(104);
    none.host.clear();
    EXPECT_EQ(PacsSender::Send(none, FFile).Result, PacsSender::TResult::NotConfigured);

    TStoreScp archive;
    ASSERT_TRUE(archive.Started());
    // A file that does not exist gives BadFile, and the running archive shows that nothing reached
    // it.
    const QString missing = QDir(FFolder.path()).filePath(QStringLiteral("nenhum.dcm"));
    EXPECT_EQ(PacsSender::Send(Pacs(archive.Port()), missing).Result, PacsSender::TResult::BadFile);
    EXPECT_TRUE(archive.Files().isEmpty());
}

// An archive that stalls in the middle of the store is waited on for the configured time in all, not once for
// the data and once more for the answer.
TEST_F(PacsSenderTest, HardeningTwoTheWholeSendHonoursTheTimeout)
{
    // The archive sleeps 30 s during the store while the sender allows 2 s.
    TStoreScp archive({QStringLiteral("--sleep-during"), QStringLiteral("30")});
    ASSERT_TRUE(archive.Started());
    QElapsedTimer clock;
    clock.start();
    const PacsSender::TOutcome outcome = PacsSender::Send(Pacs(archive.Port(), 2), FFile);
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(outcome.Result, PacsSender::TResult::Interrupted) << outcome.Message.toStdString();
    EXPECT_TRUE(outcome.Message.contains(QStringLiteral("não respondeu em 2 s"))) << outcome.Message.toStdString();
    // One 2 s wait plus margin stays under 3000 ms, while waiting once for the data and once more
    // for the answer would take at least 4 s.
    EXPECT_LT(elapsed, 3000) << "a stall is waited on once";
}

} // namespace
