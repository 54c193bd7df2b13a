// Backups carry their SHA-256 beside them, in sha256sum's format: a restore checks it before anything is made and
// refuses a backup changed since (one flipped byte) or without it, saying which; a good backup restores and the
// restore says what the audit verification of the result found, against the anchor written with the backup.
#include "AuditTrail.h"
#include "DbToolRun.h"
#include "QtPrinters.h"
#include "TestDatabase.h"
#include "UfrmDataModule.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// One database with a few audit rows and its backup, shared by the tests: gbak takes its time.
class BackupChecksum : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FDatabase = new TTestDatabase;
        FIni = FDatabase->WriteSettingsFile();
        const auto module = FDatabase->Connect();
        TAuditTrail trail(*module);
        for (const char* action : {"imprimir", "pdf", "dicom"}) {
            TAuditEntry entry;
            entry.Action = QString::fromUtf8(action);
            FLast = trail.Append(entry);
        }
        module->Commit();
        FBackup = FDatabase->Folder() + QStringLiteral("/clinica.fbk");
        FBackupRun = RunDbTool({QStringLiteral("backup"), FDatabase->Path(), FBackup, QStringLiteral("--ini"), FIni});
    }
    static void TearDownTestSuite()
    {
        delete FDatabase;
        FDatabase = nullptr;
    }

    static TToolRun Restore(const QString& backup, const QString& target)
    {
        return RunDbTool({QStringLiteral("restore"), backup, target, QStringLiteral("--ini"), FIni});
    }
    // A copy of the backup under another name, with its checksum and anchor files when asked.
    static QString Copy(const QString& name, const QByteArray& bytes, bool withSum)
    {
        const QString copy = FDatabase->Folder() + QLatin1Char('/') + name;
        Write(copy, bytes);
        if (withSum)
            Write(copy + QStringLiteral(".sha256"),
                  QCryptographicHash::hash(Bytes(FBackup), QCryptographicHash::Sha256).toHex() + "  " +
                      name.toUtf8() + "\n");
        return copy;
    }

    static inline TTestDatabase* FDatabase = nullptr;
    static inline QString FIni, FBackup;
    static inline TAuditRow FLast;
    static inline TToolRun FBackupRun;
};

} // namespace

TEST_F(BackupChecksum, BackupChecksumTheSumIsWrittenAsSha256sumWritesItAndChecksByHand)
{
    ASSERT_EQ(FBackupRun.exitCode, 0) << FBackupRun.err.toStdString();
    const QByteArray sum = Bytes(FBackup + QStringLiteral(".sha256"));
    EXPECT_EQ(sum, QCryptographicHash::hash(Bytes(FBackup), QCryptographicHash::Sha256).toHex() + "  clinica.fbk\n");
    EXPECT_EQ(Bytes(FBackup + QStringLiteral(".ancora")), QStringLiteral("3:%1\n").arg(FLast.Hash).toUtf8());
    EXPECT_TRUE(FBackupRun.out.contains(QStringLiteral("Âncora da trilha de auditoria gravada"))) << FBackupRun.out.toStdString();

    const QString sha256sum = QStandardPaths::findExecutable(QStringLiteral("sha256sum"));
    if (sha256sum.isEmpty())
        GTEST_SKIP() << "sha256sum is not installed";
    QProcess check;
    check.setWorkingDirectory(FDatabase->Folder());
    check.start(sha256sum, {QStringLiteral("-c"), QStringLiteral("clinica.fbk.sha256")});
    ASSERT_TRUE(check.waitForFinished(30000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAll().toStdString();
}

// Each damaged or unchecked backup is refused before gbak runs, says why, and leaves nothing at the target.
TEST_F(BackupChecksum, BackupChecksumADamagedOrUncheckedBackupIsRefusedAndNothingIsRestored)
{
    ASSERT_EQ(FBackupRun.exitCode, 0) << FBackupRun.err.toStdString();
    const QByteArray whole = Bytes(FBackup);
    QByteArray flipped = whole;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x01);
    const struct {
        const char* name;
        QString backup;
        const char* said;
    } cases[] = {
        {"one byte flipped", Copy(QStringLiteral("virada.fbk"), flipped, true), "está danificada"},
        {"no checksum file", Copy(QStringLiteral("sem-soma.fbk"), whole, false), "não tem ao lado o arquivo de conferência"},
        {"a checksum file that says nothing", [&] {
             const QString copy = Copy(QStringLiteral("soma-vazia.fbk"), whole, false);
             Write(copy + QStringLiteral(".sha256"), "não é uma soma\n");
             return copy;
         }(),
         "no formato do sha256sum"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = FDatabase->Folder() + QStringLiteral("/restaurado.fdb");
        const TToolRun run = Restore(c.backup, target);
        EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.said))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("nada foi restaurado"), Qt::CaseInsensitive)) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QStringLiteral("gbak"))) << "refused before gbak ran";
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".restaurando")));
    }
}

// A good backup restores, and the restore says the result's trail is whole and holds the backup's anchor; the
// restored trail is the original's.
TEST_F(BackupChecksum, BackupChecksumAGoodBackupRestoresAndReportsTheAuditVerification)
{
    ASSERT_EQ(FBackupRun.exitCode, 0) << FBackupRun.err.toStdString();
    const QString target = FDatabase->Folder() + QStringLiteral("/inteiro.fdb");
    const TToolRun run = Restore(FBackup, target);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.contains(QStringLiteral("AVISO")), false) << run.err.toStdString();
    for (const QString& line :
         {QStringLiteral("SHA-256 da cópia conferido"),
          QStringLiteral("Trilha de auditoria do banco restaurado conferida: íntegra, 3 registros."),
          QStringLiteral("Âncora (último registro): 3:") + FLast.Hash,
          QStringLiteral("O banco restaurado contém o registro da âncora da cópia (3:%1).").arg(FLast.Hash)})
        EXPECT_TRUE(run.out.contains(line)) << line.toStdString() << "\n" << run.out.toStdString();

    TDataModule1 restored;
    restored.ConnectDatabase(target, FDatabase->Connection());
    restored.StartTransaction();
    const TAuditVerification verified = TAuditTrail(restored).Verify();
    EXPECT_TRUE(verified.Ok());
    EXPECT_EQ(verified.LastHash, FLast.Hash);
}
