// polycyte-dbtool after interruptions: seeded examinations point at rows that exist, and a half-built database
// is named as such and replaced only on request, while a complete one is never replaced.
#include "DbToolRun.h"
#include "QtPrinters.h"
#include "TestDatabase.h"
#include "UfrmDataModule.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

namespace {

// Fills the database with made-up patients, three doctors and examinations, as polycyte-dbtool seed does.
bool Seed(const TTestDatabase& database, const QString& ini, int patients, int exams)
{
    const TToolRun seeded = RunDbTool({QStringLiteral("seed"), database.Path(), QStringLiteral("--patients"),
                                       QString::number(patients), QStringLiteral("--doctors"), QStringLiteral("3"),
                                       QStringLiteral("--exams"), QString::number(exams), QStringLiteral("--ini"), ini});
    EXPECT_EQ(seeded.exitCode, 0) << seeded.err.toStdString();
    return seeded.exitCode == 0;
}

int Count(const TTestDatabase& database, const QString& fromWhere)
{
    const auto module = database.Connect();
    QSqlQuery query(module->Database());
    EXPECT_TRUE(query.exec(QStringLiteral("select count(*) from ") + fromWhere));
    EXPECT_TRUE(query.next());
    return query.value(0).toInt();
}

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

class DbToolSafetyTest : public TDatabaseSuite {};

TEST_F(DbToolSafetyTest, SeedPointsExaminationsAtTheKeysTheDatabaseGave)
{
    TTestDatabase database;
    // What an interrupted seed leaves: the key generators have moved past the highest key in use.
    database.Execute({QStringLiteral("insert into MEDICO (MED_NOME, MED_CRM) values ('Dr. A', '1')"),
                      QStringLiteral("insert into MEDICO (MED_NOME, MED_CRM) values ('Dr. B', '2')"),
                      QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (1, 'A')"),
                      QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (2, 'B')"),
                      QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (3, 'C')"),
                      QStringLiteral("delete from EXAME"), QStringLiteral("delete from PACIENTE"),
                      QStringLiteral("delete from MEDICO")});
    const QString ini = database.WriteSettingsFile();
    const TToolRun seed = RunDbTool({QStringLiteral("seed"), database.Path(), QStringLiteral("--patients"),
                                     QStringLiteral("20"), QStringLiteral("--exams"), QStringLiteral("60"),
                                     QStringLiteral("--doctors"), QStringLiteral("2"), QStringLiteral("--ini"), ini});
    ASSERT_EQ(seed.exitCode, 0) << seed.err.toStdString();

    EXPECT_EQ(Count(database, QStringLiteral("EXAME")), 60);
    EXPECT_EQ(Count(database, QStringLiteral("EXAME left join PACIENTE on PAC_ID = EXM_PACIENTE where PAC_ID is null")),
              0);
    EXPECT_EQ(Count(database, QStringLiteral("EXAME left join MEDICO on MED_ID = EXM_MEDICO where MED_ID is null")), 0);
    EXPECT_EQ(Count(database, QStringLiteral("PACIENTE where PAC_ID <= 3")), 0);
}

// Seeding a database that already holds doctors and patients continues their numbers (no repeated CRM, no
// repeated record number) and says nothing of records it never read; its progress line ends before any error.
TEST_F(DbToolSafetyTest, HardeningTwoASecondSeedContinuesTheNumbersQuietly)
{
    TTestDatabase database;
    const QString ini = database.WriteSettingsFile();
    const QStringList seed{QStringLiteral("seed"),      database.Path(),        QStringLiteral("--patients"),
                           QStringLiteral("30"),        QStringLiteral("--doctors"), QStringLiteral("4"),
                           QStringLiteral("--exams"),   QStringLiteral("10"),    QStringLiteral("--ini"),
                           ini};
    for (int run = 0; run < 2; ++run) {
        const TToolRun seeded = RunDbTool(seed);
        ASSERT_EQ(seeded.exitCode, 0) << run << ": " << seeded.err.toStdString();
        EXPECT_FALSE(seeded.err.contains(QStringLiteral("QSqlQuery"))) << seeded.err.toStdString();
    }
    EXPECT_EQ(Count(database, QStringLiteral("MEDICO")), 8);
    EXPECT_EQ(Count(database, QStringLiteral("PACIENTE")), 60);
    EXPECT_EQ(Count(database, QStringLiteral("(select PAC_PRONTUARIO from PACIENTE group by PAC_PRONTUARIO "
                                             "having count(*) > 1)")),
              0);

    // A failure while seeding (the examinations refused by a trigger) stands on a line of its own.
    database.Execute({QStringLiteral("create exception E_SEM_EXAMES 'sem exames'"),
                      QStringLiteral("create trigger T_SEM_EXAMES for EXAME before insert as begin "
                                     "exception E_SEM_EXAMES; end")});
    const TToolRun refused = RunDbTool({QStringLiteral("seed"), database.Path(), QStringLiteral("--patients"),
                                        QStringLiteral("3000"), QStringLiteral("--doctors"), QStringLiteral("2"),
                                        QStringLiteral("--exams"), QStringLiteral("5"), QStringLiteral("--ini"), ini});
    EXPECT_EQ(refused.exitCode, 1);
    const QStringList lines = refused.err.split(QLatin1Char('\n'));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("polycyte-dbtool: "))) << refused.err.toStdString();
}

// A restore that cannot finish (a backup cut short at any point, or no backup at all, each with the checksum of
// what it holds) ends with gbak's own reason and leaves nothing at the target that could pass for a database; a
// whole backup restores and reads.
TEST_F(DbToolSafetyTest, HardeningTwoARestoreThatCannotFinishLeavesNothing)
{
    TTestDatabase database;
    const QString ini = database.WriteSettingsFile();
    ASSERT_TRUE(Seed(database, ini, 300, 200));
    const QString good = database.Folder() + QStringLiteral("/boa.fbk");
    const TToolRun backup = RunDbTool({QStringLiteral("backup"), database.Path(), good, QStringLiteral("--ini"), ini});
    ASSERT_EQ(backup.exitCode, 0) << backup.err.toStdString();
    const QByteArray whole = Bytes(good);
    ASSERT_GT(whole.size(), 1000);

    const struct {
        const char* what;
        qsizetype kept;
    } cases[] = {{"a third", whole.size() / 3}, {"two thirds", whole.size() * 2 / 3}, {"the header", 100},
                 {"nothing", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString cut = database.Folder() + QStringLiteral("/cortada.fbk");
        QFile file(cut);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(whole.left(c.kept));
        file.close();
        // Its checksum says the cut bytes are what was written, so gbak is what finds them wanting.
        QFile sum(cut + QStringLiteral(".sha256"));
        ASSERT_TRUE(sum.open(QIODevice::WriteOnly | QIODevice::Truncate));
        sum.write(QCryptographicHash::hash(whole.left(c.kept), QCryptographicHash::Sha256).toHex() + "  cortada.fbk\n");
        sum.close();
        const QString target = database.Folder() + QStringLiteral("/restaurado.fdb");
        const TToolRun restore = RunDbTool({QStringLiteral("restore"), cut, target, QStringLiteral("--ini"), ini});
        EXPECT_EQ(restore.exitCode, 1) << restore.err.toStdString();
        EXPECT_TRUE(restore.err.contains(QStringLiteral("nenhum banco de dados foi criado"))) << restore.err.toStdString();
        // gbak's own reason reaches the message: something follows the line that says it failed.
        const QString reason = restore.err.section(QStringLiteral("O gbak falhou"), 1).section(QLatin1Char('\n'), 1);
        EXPECT_FALSE(reason.trimmed().isEmpty()) << restore.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".restaurando")));
    }

    const QString target = database.Folder() + QStringLiteral("/inteiro.fdb");
    const TToolRun restore = RunDbTool({QStringLiteral("restore"), good, target, QStringLiteral("--ini"), ini});
    ASSERT_EQ(restore.exitCode, 0) << restore.err.toStdString();
    const TToolRun version = RunDbTool({QStringLiteral("version"), target, QStringLiteral("--ini"), ini});
    EXPECT_EQ(version.out, QStringLiteral("1.9.0.0")) << version.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".restaurando")));
}

// A backup ended by a signal (a logout, a shutdown) removes its partial file instead of leaving it behind.
TEST_F(DbToolSafetyTest, HardeningTwoABackupEndedBySignalLeavesNoPartialFile)
{
    TTestDatabase database;
    const QString ini = database.WriteSettingsFile();
    ASSERT_TRUE(Seed(database, ini, 20000, 20000));
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("copia.fbk"));
    QProcess tool;
    tool.start(QCoreApplication::applicationDirPath() + QStringLiteral("/polycyte-dbtool"),
               {QStringLiteral("backup"), database.Path(), file, QStringLiteral("--ini"), ini});
    ASSERT_TRUE(tool.waitForStarted());
    const auto partials = [&] { return QDir(folder.path()).entryList({QStringLiteral("*.parcial")}, QDir::Files); };
    QElapsedTimer clock;
    clock.start();
    while (partials().isEmpty() && tool.state() == QProcess::Running && clock.elapsed() < 30000)
        QThread::msleep(2);
    ASSERT_FALSE(partials().isEmpty()) << "the backup never started";
    ::kill(static_cast<pid_t>(tool.processId()), SIGTERM);
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_TRUE(partials().isEmpty()) << partials().join(' ').toStdString();
    EXPECT_NE(tool.exitCode(), 0) << "the signal came after the backup had finished: no partial file to test";
}

TEST_F(DbToolSafetyTest, AHalfBuiltDatabaseIsNamedAndReplacedOnlyOnRequest)
{
    const QString ini = FDatabase->WriteSettingsFile(QStringLiteral("tool.ini"));
    const auto run = [&ini](const QString& command, const QString& path, const QStringList& more = {}) {
        return RunDbTool(QStringList{command, path, QStringLiteral("--ini"), ini} + more);
    };
    const QStringList replace{QStringLiteral("--replace-incomplete")};
    // Each case builds a complete database and then takes back what an interrupted creation would not have
    // reached.
    const struct {
        const char* what;
        QStringList undo;
        bool incomplete;
    } cases[] = {
        {"tables without the version table", {QStringLiteral("drop table DB_INFO")}, true},
        {"the version table without its row", {QStringLiteral("delete from DB_INFO")}, true},
        {"only some tables",
         WithoutRoleObjects() << QStringLiteral("drop view EXAME_RESUMO") << QStringLiteral("drop table DB_INFO")
                              << QStringLiteral("drop table DADOS_EXAME") << QStringLiteral("drop table EXAME"),
         true},
        {"complete", {}, false},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = FDatabase->Folder() + QStringLiteral("/Half%1.FDB").arg(++number);
        ASSERT_EQ(run(QStringLiteral("create"), path).exitCode, 0);
        // A patient marks the file: it is there for as long as the file is not replaced.
        QStringList statements{QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (7, 'Marca')")};
        statements << c.undo;
        {
            TDataModule1 module;
            module.ConnectDatabase(path, FDatabase->Connection());
            module.StartTransaction();
            for (const QString& statement : statements) {
                QSqlQuery query(module.Database());
                ASSERT_TRUE(query.exec(statement)) << statement.toStdString();
                module.Commit();
            }
        }
        const auto marked = [&] {
            TDataModule1 module;
            module.ConnectDatabase(path, FDatabase->Connection());
            QSqlQuery query(module.Database());
            return query.exec(QStringLiteral("select count(*) from PACIENTE where PAC_NOME = 'Marca'")) &&
                   query.next() && query.value(0).toInt() == 1;
        };

        const TToolRun version = run(QStringLiteral("version"), path);
        const TToolRun refused = run(QStringLiteral("create"), path);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(marked());
        if (c.incomplete) {
            EXPECT_EQ(version.exitCode, 1);
            for (const TToolRun& r : {version, refused}) {
                EXPECT_TRUE(r.err.contains(QStringLiteral("está incompleto"))) << r.err.toStdString();
                EXPECT_TRUE(r.err.contains(QStringLiteral("--replace-incomplete"))) << r.err.toStdString();
            }
        } else {
            EXPECT_EQ(version.out, QStringLiteral("1.9.0.0"));
            EXPECT_TRUE(refused.err.contains(QStringLiteral("já existe"))) << refused.err.toStdString();
        }

        const TToolRun replaced = run(QStringLiteral("create"), path, replace);
        EXPECT_EQ(replaced.exitCode, c.incomplete ? 0 : 1) << replaced.err.toStdString();
        EXPECT_EQ(run(QStringLiteral("version"), path).out, QStringLiteral("1.9.0.0"));
        EXPECT_EQ(marked(), !c.incomplete);
    }

    // A file that is not a database at all is never taken for an incomplete one.
    const QString other = FDatabase->Folder() + QStringLiteral("/Notes.FDB");
    QFile notes(other);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write(QByteArray(16384, 'x'));
    notes.close();
    QFile::setPermissions(other, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                     QFileDevice::ReadOther | QFileDevice::WriteOther);
    const TToolRun notReplaced = run(QStringLiteral("create"), other, replace);
    EXPECT_EQ(notReplaced.exitCode, 1);
    EXPECT_TRUE(notReplaced.err.contains(QStringLiteral("não pôde ser aberto"))) << notReplaced.err.toStdString();
    EXPECT_EQ(Bytes(other), QByteArray(16384, 'x'));
}

} // namespace
