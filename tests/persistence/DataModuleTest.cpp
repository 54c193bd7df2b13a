/*
 * Exercises TDataModule1 against the suite's test database, and the polycyte-dbtool program run
 * through RunDbTool. Most tests take a connected module from FDatabase->Connect(). The rest build
 * a TDataModule1, call ConnectDatabase with FDatabase->Connection() on a file of their own, and
 * call StartTransaction before reading. The checks cover how CommitAndRefresh reopens the list
 * queries and when one connection sees another's work. They also cover how engine errors surface
 * as EDatabaseError, the CPF upgrade on the legacy schema form, and the tool's create, version and
 * seed commands with their exit codes.
 */
#include "DbToolRun.h"
#include "PolycyteError.h"
#include "QtPrinters.h"
#include "SchemaUpgrade.h"
#include "TestDatabase.h"
#include "UDataBasePolycyte.h"
#include "UfrmDataModule.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Adds one counting helper; the database, its connection settings and its folder come from
// TDatabaseSuite through FDatabase.
class DataModuleTest : public TDatabaseSuite {
protected:
    // Builds "select count(*) from <table>" and reads the first column of the first row SelectRows
    // returns; the table text is pasted in as it is, so callers pass joins and where clauses too,
    // e.g. "PACIENTE where PAC_NOME = 'Marca'".
    static int Count(TDataModule1& module, const QString& table)
    {
        return SelectRows(module, QStringLiteral("select count(*) from %1").arg(table)).value(0).toInt();
    }
};

// A commit closes every list; each window's list is opened again where it stood (a signature committed for the
// examinations never blanks the patients beside them), and the lists of the kind asked for are opened even when they
// were not.
TEST_F(DataModuleTest, SeveralPeopleCommitAndRefreshReopensEveryOpenListWhereItStoodAndThoseOfItsKind)
{
    // The block inserts 300 patients with record numbers 20000 to 20299 in one statement; the
    // later deletion of numbers from 20100 up removes exactly 200 of them.
    const auto module = FDatabase->Connect();
    // More patients than the first rows a list reads, so the row stood on is beyond them.
    ExecuteStatement(*module, QStringLiteral("execute block as declare i integer = 0; begin while (i < 300) do begin "
                                             "insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (20000 + :i, "
                                             "'Lista ' || :i); i = i + 1; end end"));
    ExecuteStatement(*module, QStringLiteral("insert into MEDICO (MED_CRM, MED_NOME) values ('C1', 'Dr. Caio')"));
    // Committed before the lists open, so they read the new patients and the new doctor.
    module->Commit();
    module->Open(module->IBQPacList);
    module->Open(module->IBQExmList);
    // Row 280 lies past the first rows a list reads; its PAC_ID and the row count are kept to
    // prove the refresh comes back to the same record, not just the same index.
    module->IBQPacList.MoveTo(280);
    const QVariant patient = module->IBQPacList.FieldByName(QStringLiteral("PAC_ID"));
    ASSERT_TRUE(patient.isValid());
    const int patients = module->IBQPacList.RecordCount();

    // "doctor" names the doctors' list: IBQMedList was never opened, yet afterwards it is open
    // with DSDOCLIST enabled and shows the new doctor, while the patients' and examinations'
    // lists, open before, stay open on their rows.
    module->CommitAndRefresh(QStringLiteral("doctor"));
    EXPECT_TRUE(module->IBQMedList.Active());
    EXPECT_TRUE(module->DSDOCLIST.Enabled());
    EXPECT_EQ(module->IBQMedList.FieldByName(QStringLiteral("MED_NOME")).toString(), QStringLiteral("Dr. Caio"));
    EXPECT_TRUE(module->IBQExmList.Active());
    ASSERT_TRUE(module->IBQPacList.Active());
    EXPECT_EQ(module->IBQPacList.CurrentRow(), 280);
    EXPECT_EQ(module->IBQPacList.FieldByName(QStringLiteral("PAC_ID")), patient);
    EXPECT_EQ(module->IBQPacList.RecordCount(), patients);

    module->CommitAndRefresh(QStringLiteral("Doctor")); // not a kind: the four table queries, and the open lists
    // Each of the seven queries must be open after the unmatched kind; the query's name goes into
    // the failure message.
    for (TQuery* query : {&module->IBQPacTable, &module->IBQMedTable, &module->IBQExmData, &module->IBQExmReload,
                          &module->IBQMedList, &module->IBQPacList, &module->IBQExmList})
        EXPECT_TRUE(query->Active()) << query->Name().toStdString();
    EXPECT_EQ(module->IBQPacList.FieldByName(QStringLiteral("PAC_ID")), patient);

    // A list the commit made shorter stands on its last row.
    ExecuteStatement(*module, QStringLiteral("delete from PACIENTE where PAC_PRONTUARIO >= 20100"));
    // Worked numbers: with N patients before, deleting 20100..20299 leaves N - 200 rows, and row
    // 280 no longer exists in a list that long, so the cursor lands on index N - 201, the last
    // row; Eof being false shows it stands on that row rather than past the end.
    module->CommitAndRefresh(QStringLiteral("examination"));
    EXPECT_EQ(module->IBQPacList.RecordCount(), patients - 200);
    EXPECT_EQ(module->IBQPacList.CurrentRow(), patients - 201);
    EXPECT_FALSE(module->IBQPacList.Eof());

    // A list closed stays closed, unless it is of the kind.
    module->IBQExmList.Close();
    // "patient" is not the examinations' kind, so the closed IBQExmList stays closed;
    // "examination" then reopens it.
    module->CommitAndRefresh(QStringLiteral("patient"));
    EXPECT_FALSE(module->IBQExmList.Active());
    module->CommitAndRefresh(QStringLiteral("examination"));
    EXPECT_TRUE(module->IBQExmList.Active());
}

// Two connections to the same database: the reader sees the writer's rows only after the writer
// commits and the reader commits too, which starts the reader's new snapshot.
TEST_F(DataModuleTest, WorkIsDurableAfterACommitAndWhenTheModuleCloses)
{
    const auto reader = FDatabase->Connect();
    const int before = Count(*reader, QStringLiteral("PACIENTE"));
    {
        const auto writer = FDatabase->Connect();
        ExecuteStatement(*writer,
                         QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (9001, 'Ana')"));
        reader->Commit(); // a new snapshot
        // The writer's insert is not committed yet, so the reader's fresh snapshot still counts
        // the old total.
        EXPECT_EQ(Count(*reader, QStringLiteral("PACIENTE")), before);
        writer->CommitAndRefresh(QStringLiteral("patient"));
        reader->Commit();
        EXPECT_EQ(Count(*reader, QStringLiteral("PACIENTE")), before + 1);

        ExecuteStatement(*writer,
                         QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (9002, 'Bia')"));
    } // the connection ends by committing
    reader->Commit();
    // The second insert was never committed explicitly; seeing before + 2 here proves that
    // destroying the writer committed it.
    EXPECT_EQ(Count(*reader, QStringLiteral("PACIENTE")), before + 2);
}

// The second insert repeats record number 7001, so the engine refuses it, and the EDatabaseError
// must carry the engine's text, checked for the name INTEG_3; malformed SQL must throw the same
// type.
TEST_F(DataModuleTest, AFailingStatementRaisesTheEnginesMessage)
{
    const auto module = FDatabase->Connect();
    ExecuteStatement(*module, QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (7001, 'Caio')"));
    try {
        ExecuteStatement(*module,
                         QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (7001, 'Duda')"));
        FAIL() << "a duplicate record number was accepted";
    } catch (const EDatabaseError& error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("INTEG_3"))) << error.what();
    }
    EXPECT_THROW(ExecuteStatement(*module, QStringLiteral("select from")), EDatabaseError);
}

TEST_F(DataModuleTest, AMissingDatabaseFileIsReportedByTheEngine)
{
    // A fresh module that has never connected; a failed ConnectDatabase must leave Connected()
    // false.
    TDataModule1 module;
    TDatabaseConnection connection = FDatabase->Connection();
    try {
        // The file does not exist in the suite's folder; the engine's message, carried into
        // EDatabaseError, must name it.
        module.ConnectDatabase(FDatabase->Folder() + QStringLiteral("/missing.fdb"), connection);
        FAIL() << "connected to a missing file";
    } catch (const EDatabaseError& error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("missing.fdb"))) << error.what();
    }
    EXPECT_FALSE(module.Connected());
}

TEST_F(DataModuleTest, TheCpfUpgradeTurnsTheFirstFormIntoTheCurrentOne)
{
    // A database built in the legacy schema form rather than the suite's current one.
    TTestDatabase legacy(DatabaseCreator::TSchemaForm::Legacy);
    const auto insert = [&](int record, const char* cpf) {
        legacy.Execute(
            {QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_CPF) values (%1, 'X', '%2')")
                 .arg(record)
                 .arg(QLatin1String(cpf))});
    };
    insert(1, "");
    // The legacy form refuses a second row with an empty CPF; after MakeCpfOptional the same
    // insert succeeds, and so does a row without PAC_CPF at all.
    EXPECT_THROW(insert(2, ""), EDatabaseError);

    const auto module = legacy.Connect();
    SchemaUpgrade::MakeCpfOptional(*module);
    module->Commit();
    // A second upgrade on an already upgraded database must not throw; the inserts after it throw,
    // and so fail the test, if the upgrade did not take.
    SchemaUpgrade::MakeCpfOptional(*module); // again: nothing left to change
    module->Commit();
    insert(2, "");
    legacy.Execute({QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (3, 'Caio')")});
}

TEST_F(DataModuleTest, DbToolCreatesReadsTheVersionAndNeverOverwrites)
{
    const QString ini = FDatabase->WriteSettingsFile(QStringLiteral("tool.ini"));
    const QString path = FDatabase->Folder() + QStringLiteral("/Tool.FDB");

    // The tool runs as a separate program with a settings file the suite writes; exit code 0 is
    // success, 1 a refused or failed command, and 2 a command the tool does not know, as the
    // checks below require.
    const TToolRun created = RunDbTool({QStringLiteral("create"), path, QStringLiteral("--ini"), ini});
    EXPECT_EQ(created.exitCode, 0) << created.err.toStdString();
    const TToolRun version = RunDbTool({QStringLiteral("version"), path, QStringLiteral("--ini"), ini});
    EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
    EXPECT_EQ(version.out, QStringLiteral("1.9.0.0"));

    // A patient marks the file; looking at a database changes its header, so the mark, not the bytes, shows
    // that the file was not replaced.
    const auto marks = [&] {
        TDataModule1 module;
        module.ConnectDatabase(path, FDatabase->Connection());
        module.StartTransaction();
        // The where clause rides in the table text; the lambda opens its own module, so it counts
        // only what was committed.
        const int count = Count(module, QStringLiteral("PACIENTE where PAC_NOME = 'Marca'"));
        module.Commit();
        return count;
    };
    {
        // The marker is written inside its own scope, so that module is destroyed, and its
        // connection closed, before the tool opens the file again.
        TDataModule1 module;
        module.ConnectDatabase(path, FDatabase->Connection());
        module.StartTransaction();
        ExecuteStatement(module, QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (1, 'Marca')"));
        module.Commit();
    }
    // A second create on an existing file is refused with exit code 1, and a marker count of 1
    // afterwards proves the old file stayed.
    const TToolRun again = RunDbTool({QStringLiteral("create"), path, QStringLiteral("--ini"), ini});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("já existe"))) << again.err.toStdString();
    EXPECT_EQ(marks(), 1);

    const TToolRun missing = RunDbTool(
        {QStringLiteral("version"), FDatabase->Folder() + QStringLiteral("/none.fdb"), QStringLiteral("--ini"), ini});
    EXPECT_EQ(missing.exitCode, 1);
    // Errors on standard error carry the tool's name as their prefix.
    EXPECT_TRUE(missing.err.startsWith(QStringLiteral("polycyte-dbtool: "))) << missing.err.toStdString();
    // "drop" is not a command, so the exit code is 2, distinct from the 1 of a refused command.
    EXPECT_EQ(RunDbTool({QStringLiteral("drop"), path}).exitCode, 2);
}

TEST_F(DataModuleTest, DbToolMakesFirstFormAndSeededDatabases)
{
    const QString ini = FDatabase->WriteSettingsFile(QStringLiteral("tool.ini"));
    const QString legacy = FDatabase->Folder() + QStringLiteral("/Legacy.FDB");
    EXPECT_EQ(RunDbTool({QStringLiteral("create"), legacy, QStringLiteral("--legacy"), QStringLiteral("--ini"), ini})
                  .exitCode,
              0);
    EXPECT_EQ(RunDbTool({QStringLiteral("version"), legacy, QStringLiteral("--ini"), ini}).out,
              QStringLiteral("1.0.0.0"));

    const QString seeded = FDatabase->Folder() + QStringLiteral("/Seeded.FDB");
    ASSERT_EQ(RunDbTool({QStringLiteral("create"), seeded, QStringLiteral("--ini"), ini}).exitCode, 0);
    const TToolRun seed = RunDbTool({QStringLiteral("seed"), seeded, QStringLiteral("--patients"), QStringLiteral("40"),
                                     QStringLiteral("--exams"), QStringLiteral("90"), QStringLiteral("--doctors"),
                                     QStringLiteral("3"), QStringLiteral("--ini"), ini});
    ASSERT_EQ(seed.exitCode, 0) << seed.err.toStdString();
    // The progress line counts every seeded row: 40 patients + 90 examinations + 3 doctors = 133.
    EXPECT_TRUE(seed.err.contains(QStringLiteral("133 de 133"))) << seed.err.toStdString();

    TDataModule1 module;
    module.ConnectDatabase(seeded, FDatabase->Connection());
    module.StartTransaction();
    EXPECT_EQ(Count(module, QStringLiteral("PACIENTE")), 40);
    EXPECT_EQ(Count(module, QStringLiteral("EXAME")), 90);
    EXPECT_EQ(Count(module, QStringLiteral("MEDICO")), 3);
    // Counts examinations whose patient is missing; zero means every seeded examination points at
    // an existing patient.
    EXPECT_EQ(Count(module, QStringLiteral("EXAME left join PACIENTE on PAC_ID = EXM_PACIENTE where PAC_ID is null")),
              0);
    // The module's qryOperation is reused here: Clear runs before the select is streamed into SQL,
    // and each non-empty CPF the seed wrote must pass IsValidCPF.
    TQuery& cpfs = module.qryOperation;
    cpfs.Clear();
    cpfs.SQL << QStringLiteral("select PAC_CPF from PACIENTE where PAC_CPF <> ''");
    module.Open(cpfs);
    for (cpfs.First(); !cpfs.Eof(); cpfs.Next())
        EXPECT_TRUE(TBDPolycyte::IsValidCPF(cpfs.FieldByName(QStringLiteral("PAC_CPF")).toString()));

    // A non-numeric patient count is refused with exit code 1 and a message naming the option.
    const TToolRun bad = RunDbTool({QStringLiteral("seed"), seeded, QStringLiteral("--patients"),
                                    QStringLiteral("muitos"), QStringLiteral("--ini"), ini});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("--patients"))) << bad.err.toStdString();
}

} // namespace
