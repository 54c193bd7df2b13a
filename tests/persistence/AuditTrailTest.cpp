// The audit trail: rows appended form one chain of hashes that the verifier and polycyte-dbtool audit-verify
// find whole; the database refuses changing or removing a row; a row changed or removed behind the program's back
// (its triggers disabled by the administrator) is named; older databases get the trail; several connections
// appending at once still give one chain.
#include "AuditTrail.h"
#include "DbToolRun.h"
#include "PolycyteError.h"
#include "QtPrinters.h"
#include "SchemaUpgrade.h"
#include "ScriptedDialogs.h"
#include "TestDatabase.h"
#include "UDataBasePolycyte.h"
#include "UfrmDataModule.h"

#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimeZone>
#include <barrier>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using TFault = TAuditVerification::TFault;

// Statements that switch off the two triggers on AUDITORIA; with them inactive, the updates and
// deletes below go through. Each test that runs these runs kTriggersOn again before it ends, so
// the database is left refusing changes.
const QStringList kTriggersOff{QStringLiteral("alter trigger AUDITORIA_SEM_ALTERACAO inactive"),
                               QStringLiteral("alter trigger AUDITORIA_SEM_EXCLUSAO inactive")};
const QStringList kTriggersOn{QStringLiteral("alter trigger AUDITORIA_SEM_ALTERACAO active"),
                              QStringLiteral("alter trigger AUDITORIA_SEM_EXCLUSAO active")};

// Builds an entry with a fixed user, station and table. The row number is derived from the
// patient: patient 7 gives row 700, as the stored text in the first test shows. With no patient,
// both the patient and the row stay null. The moment is never set here.
TAuditEntry Entry(const char* action, std::optional<int> patient = std::nullopt, const QString& detail = {})
{
    TAuditEntry entry;
    entry.User = QStringLiteral("Dra. Inês");
    entry.Station = QStringLiteral("CONSULTORIO-2");
    entry.Action = QString::fromUtf8(action);
    entry.Table = QStringLiteral("EXAME");
    entry.Row = patient ? std::optional<int>(*patient * 100) : std::nullopt;
    entry.Patient = patient;
    entry.Detail = detail;
    return entry;
}

// The trail's triggers, their state and their text, and its index: what a new database has.
QStringList TrailObjects(TDataModule1& module)
{
    // Joins three queries: the triggers on AUDITORIA with their type, active flag (null read as 0)
    // and source; the indexes on it; and the message of its exception. Each query is ordered by
    // name, so two databases with the same objects give equal lists and the upgrade test can
    // compare them whole.
    return SelectRows(module, QStringLiteral("select trim(RDB$TRIGGER_NAME), RDB$TRIGGER_TYPE, "
                                             "coalesce(RDB$TRIGGER_INACTIVE, 0), RDB$TRIGGER_SOURCE "
                                             "from RDB$TRIGGERS where RDB$RELATION_NAME = 'AUDITORIA' order by 1")) +
           SelectRows(module, QStringLiteral("select trim(RDB$INDEX_NAME), RDB$INDEX_TYPE from RDB$INDICES "
                                             "where RDB$RELATION_NAME = 'AUDITORIA' order by 1")) +
           SelectRows(module, QStringLiteral("select RDB$MESSAGE from RDB$EXCEPTIONS "
                                             "where RDB$EXCEPTION_NAME = 'AUDITORIA_SOMENTE_INCLUSAO'"));
}

// Several tests break the trail on purpose, so each has a database of its own.
class AuditTrailTest : public ::testing::Test {
protected:
    // Five rows, committed: the second without user, the third with a detail.
    std::vector<TAuditRow> AppendFive()
    {
        // A fresh connection, so the rows are appended and committed apart from any connection the
        // calling test opens later.
        const auto module = FDatabase.Connect();
        module->User = TSessionUser(); // nobody named: an entry without user is stored without one
        TAuditTrail trail(*module);
        std::vector<TAuditRow> rows;
        // One action per row. The third, "salvar", is the value the tool test writes back into row
        // 3 to undo its change.
        const char* actions[] = {"criar", "alterar", "salvar", "imprimir", "pdf"};
        for (int k = 0; k < 5; ++k) {
            TAuditEntry entry = Entry(actions[k], k + 1);
            // The second row, with no user in the entry and none in the session, is stored without
            // a user.
            if (k == 1)
                entry.User.clear();
            // The third row's detail comes from AuditChanges, so it holds the diagnosis change as
            // an old and new value pair.
            if (k == 2)
                entry.Detail = AuditChanges({{QStringLiteral("EXM_DIAGNOSTICO"), QStringLiteral("antes")}},
                                            {{QStringLiteral("EXM_DIAGNOSTICO"), QStringLiteral("depois")}});
            // Append returns the row as stored, with its id, previous hash and hash. The tests
            // compare these values with what verification finds later.
            rows.push_back(trail.Append(entry));
        }
        // Committed so that other connections and the external tool see all five rows.
        module->Commit();
        return rows;
    }

    // A gtest fixture member, built again for each test, so a trail broken on purpose in one test
    // never reaches another.
    TTestDatabase FDatabase;
};

TEST_F(AuditTrailTest, AuditAppendedRowsFormAnIntactChainAsStored)
{
    // A new database has no audit rows: verification passes and counts zero.
    const auto module = FDatabase.Connect();
    TAuditTrail trail(*module);
    EXPECT_TRUE(trail.Verify().Ok()) << "an empty trail is whole";
    EXPECT_EQ(trail.Verify().Rows, 0);

    // Only this entry has a moment given; the other two entries leave it unset.
    TAuditEntry first = Entry("criar", 7);
    // Given in Brasília's time, stored in UTC.
    first.Moment = QDateTime(QDate(2026, 3, 1), QTime(12, 4, 5, 123), QTimeZone(-3 * 3600));
    TAuditEntry bare;
    bare.Action = QStringLiteral("exportar");
    // The appends sit in a braced initializer list, whose elements are evaluated left to right, so
    // the ids come out as 1, 2, 3 in this order.
    const TAuditRow rows[] = {trail.Append(first), trail.Append(Entry("alterar", 7, QStringLiteral("{\"X\":[1,2]}"))),
                              trail.Append(bare)};
    module->Commit();

    EXPECT_EQ(rows[0].Id, 1);
    EXPECT_EQ(rows[1].Id, 2);
    EXPECT_EQ(rows[2].Id, 3);
    // The first row has nothing before it. Each later row stores the hash of the row before it,
    // which is what makes the rows one chain.
    EXPECT_FALSE(rows[0].Previous.has_value());
    EXPECT_EQ(rows[1].Previous, rows[0].Hash);
    EXPECT_EQ(rows[2].Previous, rows[1].Hash);
    for (const TAuditRow& row : rows) {
        // The stored hash must equal the hash recomputed from the row's own fields. Its 64
        // characters are the hex form of a SHA-256 digest.
        EXPECT_EQ(row.Hash, AuditHash(row));
        EXPECT_EQ(row.Hash.size(), 64);
    }
    // Without a station the machine's own name is written, without a user the session's; empty texts are stored
    // null.
    EXPECT_EQ(rows[2].Station, QSysInfo::machineHostName());
    // The user falls back to the logged-in session's login when the entry has none.
    EXPECT_EQ(rows[2].User, module->User.Login);
    EXPECT_FALSE(rows[2].Detail.has_value());

    // The moment is read back as text. 12:04:05.123 at UTC−3 is stored as 15:04:05.1230 in UTC;
    // the cast prints four fractional digits. AUD_ANTERIOR is coalesced to '-' so the first row's
    // null previous is visible. The test does not fix the second row's moment, so the expected
    // line reads it back from the table.
    EXPECT_EQ(SelectRows(*module, QStringLiteral("select AUD_ID, cast(AUD_MOMENTO as varchar(24)), AUD_USUARIO, "
                                                 "AUD_ESTACAO, AUD_ACAO, AUD_TABELA, AUD_REGISTRO, AUD_PACIENTE, "
                                                 "AUD_DETALHE, coalesce(AUD_ANTERIOR, '-'), AUD_HASH "
                                                 "from AUDITORIA where AUD_ID < 3 order by AUD_ID")),
              QStringList({QStringLiteral("1|2026-03-01 15:04:05.1230|Dra. Inês|CONSULTORIO-2|criar|EXAME|700|7||-|") +
                               rows[0].Hash,
                           QStringLiteral("2|%1|Dra. Inês|CONSULTORIO-2|alterar|EXAME|700|7|{\"X\":[1,2]}|%2|%3")
                               .arg(SelectRows(*module, QStringLiteral("select cast(AUD_MOMENTO as varchar(24)) "
                                                                       "from AUDITORIA where AUD_ID = 2"))
                                        .value(0),
                                    rows[0].Hash, rows[1].Hash)}));

    // A full verification of the three committed rows: the chain is whole, the count is 3, and the
    // last hash is the third row's.
    const TAuditVerification verified = trail.Verify();
    EXPECT_TRUE(verified.Ok()) << verified.Reason().toStdString();
    EXPECT_EQ(verified.Rows, 3);
    EXPECT_EQ(verified.LastHash, rows[2].Hash);
    EXPECT_TRUE(verified.Reason().isEmpty());
}

// The text that is hashed, pinned byte for byte, with its SHA-256 as computed by another implementation.
TEST(AuditCanonicalText, AuditTheRowIsWrittenAsDocumented)
{
    // A row built by hand, never stored, so the canonical text can be checked field by field.
    // User, station and patient are left as set here or as default.
    TAuditRow row;
    row.Id = 7;
    row.Moment = QDateTime(QDate(2026, 3, 1), QTime(12, 4, 5, 123), QTimeZone(-3 * 3600));
    row.User = QStringLiteral("Dra. Inês");
    row.Action = QStringLiteral("alterar");
    row.Table = QStringLiteral("EXAME");
    row.Row = 42;
    row.Detail = QStringLiteral("{\"a\":\n=1}");
    row.Previous = QStringLiteral("ab").repeated(32);
    row.Hash = QStringLiteral("left out of the text");
    // Each field is written as NAME=length:value, with the length in UTF-8 bytes. "Dra. Inês" is
    // 10 bytes because ê takes two. A null field is written as ~. The moment is shown in UTC with
    // milliseconds and Z: 12:04:05.123 at −03:00 becomes the 24 characters
    // 2026-03-01T15:04:05.123Z. The raw newline in the detail is kept and counted, giving 9.
    // AUD_HASH is not part of the text.
    const QByteArray expected = "polycyte-auditoria-1\nAUD_ID=1:7\nAUD_MOMENTO=24:2026-03-01T15:04:05.123Z\n"
                                "AUD_USUARIO=10:Dra. In\xc3\xaas\nAUD_ESTACAO=~\nAUD_ACAO=7:alterar\nAUD_TABELA=5:EXAME\n"
                                "AUD_REGISTRO=2:42\nAUD_PACIENTE=~\nAUD_DETALHE=9:{\"a\":\n=1}\nAUD_ANTERIOR=64:" +
                                QByteArray("ab").repeated(32);
    EXPECT_EQ(AuditCanonicalText(row), expected);
    // The digest is pinned as a literal, so any change to how the text is built or hashed shows
    // here.
    EXPECT_EQ(AuditHash(row), QStringLiteral("d8004d79905af1b16be96b684dee0e5865a7aa294a323d831ab57dd0d07a918c"));

    // Each change gives another text: null and empty differ, a field's text cannot pass into the next field.
    const struct {
        const char* what;
        // Each change is applied to a copy of the row, so every case differs from the pinned row
        // by that one change only.
        void (*change)(TAuditRow&);
    } changes[] = {
        {"empty user instead of the name", [](TAuditRow& r) { r.User = QString(); }},
        {"null user", [](TAuditRow& r) { r.User.reset(); }},
        {"empty station instead of null", [](TAuditRow& r) { r.Station = QString(); }},
        {"a millisecond later", [](TAuditRow& r) { r.Moment = r.Moment.addMSecs(1); }},
        {"another id", [](TAuditRow& r) { r.Id = 8; }},
        {"patient 0 instead of null", [](TAuditRow& r) { r.Patient = 0; }},
        {"the table's text moved into the action",
         [](TAuditRow& r) {
             // The action's text imitates the table's line. The length prefix (7 against 27) still
             // tells the two texts apart.
             r.Action = QStringLiteral("alterar\nAUD_TABELA=5:EXAME");
             r.Table.reset();
         }},
        {"no previous row", [](TAuditRow& r) { r.Previous.reset(); }},
    };
    for (const auto& c : changes) {
        // A fresh copy for each case, so no change carries over into the next one.
        TAuditRow changed = row;
        c.change(changed);
        EXPECT_NE(AuditCanonicalText(changed), expected) << c.what;
        EXPECT_NE(AuditHash(changed), AuditHash(row)) << c.what;
    }
    // The same instant given in UTC yields the same text, because the moment is always written in
    // UTC.
    TAuditRow sameMoment = row;
    sameMoment.Moment = row.Moment.toUTC();
    EXPECT_EQ(AuditHash(sameMoment), AuditHash(row)) << "the same instant in another zone";
}

TEST(AuditChanges, AuditOnlyChangedFieldsAreWrittenWithTheirOldAndNewValues)
{
    const QString diagnosis = QStringLiteral("EXM_DIAGNOSTICO"), note = QStringLiteral("EXM_OBSERVACAO"),
                  density = QStringLiteral("EXM_DENSIDADE");
    // Each case gives the field maps before and after, and the JSON AuditChanges should return. An
    // empty string means nothing changed.
    const struct {
        const char* what;
        QVariantMap before, after;
        const char* json;
    } cases[] = {
        {"one field of two changed",
         {{diagnosis, QStringLiteral("antes")}, {note, QStringLiteral("igual")}},
         {{diagnosis, QStringLiteral("depois")}, {note, QStringLiteral("igual")}},
         R"({"EXM_DIAGNOSTICO":["antes","depois"]})"},
        {"nothing changed", {{density, 2500}}, {{density, 2500}}, ""},
        {"no fields at all", {}, {}, ""},
        {"a field only after", {}, {{density, 2500}}, R"({"EXM_DENSIDADE":[null,2500]})"},
        {"a field only before", {{density, 2500}}, {}, R"({"EXM_DENSIDADE":[2500,null]})"},
        {"empty text and null are the same", {{note, QString()}}, {{note, QVariant()}}, ""},
        {"a text emptied", {{note, QStringLiteral("x")}}, {{note, QString()}}, R"({"EXM_OBSERVACAO":["x",null]})"},
        {"a whole number and the same double", {{density, 2500}}, {{density, 2500.0}}, ""},
        {"numbers", {{density, 2500}, {note, 1.5}}, {{density, 2499}, {note, 1.25}},
         R"({"EXM_DENSIDADE":[2500,2499],"EXM_OBSERVACAO":[1.5,1.25]})"},
        {"dates in ISO 8601", {{note, QDate(2026, 3, 1)}}, {{note, QDate(2026, 3, 2)}},
         R"({"EXM_OBSERVACAO":["2026-03-01","2026-03-02"]})"},
        {"accents and quotes escaped", {{note, QStringLiteral("Córnea \"clara\"")}}, {{note, QStringLiteral("Ç")}},
         R"({"EXM_OBSERVACAO":["C\u00f3rnea \"clara\"","\u00c7"]})"},
        {"a character beyond the first plane", {{note, QString()}}, {{note, QStringLiteral("\U0001F441")}},
         R"({"EXM_OBSERVACAO":[null,"\ud83d\udc41"]})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AuditChanges(c.before, c.after), QString::fromUtf8(c.json)) << c.what;
}

TEST_F(AuditTrailTest, AuditTheDatabaseRefusesChangingOrRemovingARow)
{
    const std::vector<TAuditRow> rows = AppendFive();
    const auto module = FDatabase.Connect();
    // Even an update that changes no value (AUD_HASH = AUD_HASH) and a delete with no condition
    // must be refused.
    for (const char* statement : {"update AUDITORIA set AUD_USUARIO = 'outro' where AUD_ID = 2",
                                  "update AUDITORIA set AUD_HASH = AUD_HASH", "delete from AUDITORIA where AUD_ID = 5",
                                  "delete from AUDITORIA"}) {
        try {
            module->Execute(QString::fromUtf8(statement));
            // Reached only when Execute did not throw, that is, when the database accepted the
            // statement.
            ADD_FAILURE() << "accepted: " << statement;
        } catch (const EDatabaseError& error) {
            // The error has to name the exception AUDITORIA_SOMENTE_INCLUSAO and carry its
            // message, not just be some database error.
            EXPECT_TRUE(error.Message().contains(QStringLiteral("AUDITORIA_SOMENTE_INCLUSAO")) &&
                        error.Message().contains(QStringLiteral("só aceita inclusões")))
                << statement << ": " << error.what();
        }
    }
    // The refused statements left the transaction usable, and committing it changes nothing:
    // verification still finds the five rows and the same last hash.
    module->Commit();
    const TAuditVerification verified = TAuditTrail(*module).Verify();
    EXPECT_TRUE(verified.Ok()) << verified.Reason().toStdString();
    EXPECT_EQ(verified.Rows, 5);
    EXPECT_EQ(verified.LastHash, rows.back().Hash);
}

// The administrator disables the triggers and changes the table; each change is made and checked in a
// transaction that is then rolled back, so every case starts from the whole trail.
TEST_F(AuditTrailTest, AuditARowChangedOrRemovedBehindTheProgramsBackIsNamed)
{
    const std::vector<TAuditRow> rows = AppendFive();
    // Row 3 with a new patient and its hash recomputed, as someone who knows the hashing rule
    // could do. The cases below write this hash into the table.
    TAuditRow rehashed = rows[2];
    rehashed.Patient = 99;
    const QString newHash = AuditHash(rehashed);
    // The triggers are switched off through a separate connection before this test's own
    // connection opens.
    FDatabase.Execute(kTriggersOff);
    const auto module = FDatabase.Connect();
    // broken is the id where verification stops. missingFrom is the first id found absent, 0 when
    // none is. rowsBefore counts the whole rows read before the break.
    const struct {
        QString statement;
        TFault fault;
        int broken;
        int missingFrom;
        int rowsBefore; // whole rows read before the broken one
    } cases[] = {
        {QStringLiteral("update AUDITORIA set AUD_DETALHE = '{\"EXM_DIAGNOSTICO\":[\"antes\",\"outro\"]}' "
                        "where AUD_ID = 3"),
         TFault::Hash, 3, 0, 2},
        {QStringLiteral("update AUDITORIA set AUD_USUARIO = '' where AUD_ID = 2"), TFault::Hash, 2, 0, 1},
        {QStringLiteral("update AUDITORIA set AUD_USUARIO = 'Dra. Ines' where AUD_ID = 4"), TFault::Hash, 4, 0, 3},
        {QStringLiteral("update AUDITORIA set AUD_MOMENTO = dateadd(1 millisecond to AUD_MOMENTO) where AUD_ID = 1"),
         TFault::Hash, 1, 0, 0},
        {QStringLiteral("update AUDITORIA set AUD_PACIENTE = null where AUD_ID = 5"), TFault::Hash, 5, 0, 4},
        {QStringLiteral("update AUDITORIA set AUD_ANTERIOR = (select AUD_HASH from AUDITORIA where AUD_ID = 1) "
                        "where AUD_ID = 3"),
         TFault::Hash, 3, 0, 2},
        // Changed with its hash made again: the next row no longer points at it.
        {QStringLiteral("update AUDITORIA set AUD_PACIENTE = 99, AUD_HASH = '%1' where AUD_ID = 3").arg(newHash),
         TFault::Link, 4, 0, 3},
        {QStringLiteral("delete from AUDITORIA where AUD_ID = 3"), TFault::Gap, 4, 3, 2},
        {QStringLiteral("delete from AUDITORIA where AUD_ID in (2, 3)"), TFault::Gap, 4, 2, 1},
        {QStringLiteral("delete from AUDITORIA where AUD_ID = 1"), TFault::Gap, 2, 1, 0},
        {QStringLiteral("update AUDITORIA set AUD_ID = 7 where AUD_ID = 5"), TFault::Gap, 7, 5, 4},
        // Rows cut from the end leave a whole, shorter trail: only the count and the last hash show it.
        {QStringLiteral("delete from AUDITORIA where AUD_ID = 5"), TFault::None, 0, 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement.toStdString());
        // The change and the verification run in the same transaction, so verification sees the
        // uncommitted change. Rollback then undoes it for the next case.
        module->Execute(c.statement);
        const TAuditVerification verified = TAuditTrail(*module).Verify();
        EXPECT_EQ(verified.Fault, c.fault) << verified.Reason().toStdString();
        EXPECT_EQ(verified.BrokenRow, c.broken);
        EXPECT_EQ(verified.MissingFrom, c.missingFrom);
        EXPECT_EQ(verified.Rows, c.rowsBefore);
        if (c.fault == TFault::None) {
            // With row 5 cut off, the trail ends at row 4. Only its last hash and a count of 4
            // show that a row is gone.
            EXPECT_EQ(verified.LastHash, rows[3].Hash);
        }
        // In every case, Reason is empty exactly when the verification passed.
        EXPECT_EQ(verified.Ok(), verified.Reason().isEmpty());
        module->Rollback();
    }
    // After every rollback the trail is whole again, up to the fifth row.
    const TAuditVerification whole = TAuditTrail(*module).Verify();
    EXPECT_TRUE(whole.Ok()) << whole.Reason().toStdString();
    EXPECT_EQ(whole.LastHash, rows.back().Hash);
    FDatabase.Execute(kTriggersOn);
}

// The change an administrator would make with the server's own tool: isql switches the trigger off, changes a row
// and switches it on again; the verifier and the tool still name the row.
TEST_F(AuditTrailTest, AuditARowChangedWithIsqlIsFound)
{
    // isql-fb is looked up on the PATH; without it, this check is skipped.
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty())
        GTEST_SKIP() << "isql-fb is not installed";
    AppendFive();
    const TDatabaseConnection& connection = FDatabase.Connection();
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ISC_USER"), connection.user); // never on the command line
    environment.insert(QStringLiteral("ISC_PASSWORD"), connection.password);
    process.setProcessEnvironment(environment);
    // The database is given as a plain path when there is no host, and as host:path when there is
    // one.
    process.start(isql, {QStringLiteral("-q"), connection.host.isEmpty()
                                                   ? FDatabase.Path()
                                                   : connection.host + QLatin1Char(':') + FDatabase.Path()});
    ASSERT_TRUE(process.waitForStarted());
    // Only AUDITORIA_SEM_ALTERACAO is switched off, and it is switched on again after the update.
    // Each step is committed, so the database ends up with the trigger active and row 4 changed.
    process.write("alter trigger AUDITORIA_SEM_ALTERACAO inactive;\ncommit;\n"
                  "update AUDITORIA set AUD_DETALHE = 'nada mudou' where AUD_ID = 4;\ncommit;\n"
                  "alter trigger AUDITORIA_SEM_ALTERACAO active;\ncommit;\nquit;\n");
    process.closeWriteChannel();
    // Waits up to 60 seconds for isql to finish. A nonzero exit shows its error output.
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    const auto module = FDatabase.Connect();
    const TAuditVerification found = TAuditTrail(*module).Verify();
    EXPECT_EQ(found.Fault, TFault::Hash);
    EXPECT_EQ(found.BrokenRow, 4);
    // The external tool must report the same row as the in-process verifier, and exit with 1.
    const TToolRun run = RunDbTool({QStringLiteral("audit-verify"), FDatabase.Path(), QStringLiteral("--ini"),
                                    FDatabase.WriteSettingsFile(QStringLiteral("tool.ini"))});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("a partir do registro 4"))) << run.out.toStdString();
}

TEST_F(AuditTrailTest, AuditTheToolNamesTheFirstBrokenRowAndExitsByWhatItFound)
{
    const QString ini = FDatabase.WriteSettingsFile(QStringLiteral("tool.ini"));
    // Every run of the tool uses the same settings file, so only the database path changes between
    // runs.
    const auto verify = [&ini](const QString& path) {
        return RunDbTool({QStringLiteral("audit-verify"), path, QStringLiteral("--ini"), ini});
    };
    // An empty trail exits with 0 and reports 0 rows.
    TToolRun run = verify(FDatabase.Path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("Trilha de auditoria íntegra: 0 registros"));

    const std::vector<TAuditRow> rows = AppendFive();
    run = verify(FDatabase.Path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // For a whole trail, the tool prints the row count, the last row's hash, and an anchor written
    // as id:hash.
    EXPECT_EQ(run.out, QStringLiteral("Trilha de auditoria íntegra: 5 registros\nHash do último registro: ") +
                           rows.back().Hash + QStringLiteral("\nÂncora (último registro): 5:") + rows.back().Hash);

    FDatabase.Execute(kTriggersOff);
    // Row 3's action is changed, so the next run reports a hash fault at row 3 and exits with 1.
    FDatabase.Execute({QStringLiteral("update AUDITORIA set AUD_ACAO = 'rever' where AUD_ID = 3")});
    run = verify(FDatabase.Path());
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("Trilha de auditoria alterada a partir do registro 3: seus dados não conferem "
                                      "com o hash gravado nele (o registro foi alterado)"));

    // Writing back "salvar" makes row 3 match its hash again. Deleting row 2 then turns the fault
    // into a gap that is named at row 3.
    FDatabase.Execute({QStringLiteral("update AUDITORIA set AUD_ACAO = 'salvar' where AUD_ID = 3"),
                       QStringLiteral("delete from AUDITORIA where AUD_ID = 2")});
    FDatabase.Execute(kTriggersOn);
    run = verify(FDatabase.Path());
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_EQ(run.out,
              QStringLiteral("Trilha de auditoria alterada a partir do registro 3: falta o registro 2 (foi apagado)"));

    // What could not be checked exits with 2, apart from a trail found altered.
    TTestDatabase legacy(DatabaseCreator::TSchemaForm::Legacy);
    // Each refused run must exit with 2 and print nothing on standard output, which keeps it apart
    // from the exit with 1 for a trail found altered. For a database file that does not exist,
    // only the tool's prefix is checked.
    const struct {
        QStringList arguments;
        const char* said;
    } refused[] = {
        {{QStringLiteral("audit-verify"), legacy.Path(), QStringLiteral("--ini"), ini}, "ainda não tem trilha de auditoria"},
        {{QStringLiteral("audit-verify"), FDatabase.Folder() + QStringLiteral("/none.fdb"), QStringLiteral("--ini"), ini},
         "polycyte-dbtool: "},
        {{QStringLiteral("audit-verify"), FDatabase.Path(), QStringLiteral("--ini"), FDatabase.Folder() + QStringLiteral("/none.ini")},
         "Arquivo de configuração não encontrado"},
        {{QStringLiteral("audit-verify")}, "uso: polycyte-dbtool"},
    };
    for (const auto& r : refused) {
        run = RunDbTool(r.arguments);
        EXPECT_EQ(run.exitCode, 2) << r.said;
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(r.said))) << run.err.toStdString();
    }
}

// The first form, a database stamped 1.3.0.0 (before the trail) and one whose trail was left half made are
// upgraded to the trail a new database has, and then chain rows.
TEST(AuditTrailUpgrade, AuditAnOlderDatabaseGetsTheTrailAndThenChainsRows)
{
    // Dialogs are scripted. The last line of this test requires that no dialog was shown during
    // the upgrades.
    TScriptedDialogsScope dialogs;
    TTestDatabase current;
    // The trail objects of a new database are the target. Every upgraded database must end with
    // exactly these five lines.
    const QStringList expected = TrailObjects(*current.Connect());
    ASSERT_EQ(expected.size(), 5) << expected.join(QLatin1Char('\n')).toStdString();

    const struct {
        const char* what;
        DatabaseCreator::TSchemaForm form;
        QStringList before;
    } cases[] = {
        {"first form", DatabaseCreator::TSchemaForm::Legacy, {}},
        {"stamped 1.3.0.0",
         DatabaseCreator::TSchemaForm::Current,
         WithoutRoleObjects() << QStringLiteral("drop table AUDITORIA")
                              << QStringLiteral("drop exception AUDITORIA_SOMENTE_INCLUSAO")
                              << QStringLiteral("update DB_INFO set DB_VERSION = '1.3.0.0'")},
        {"half made",
         DatabaseCreator::TSchemaForm::Current,
         {QStringLiteral("drop trigger AUDITORIA_SEM_EXCLUSAO"), QStringLiteral("drop index IX_AUDITORIA_ID_DESC"),
          QStringLiteral("update DB_INFO set DB_VERSION = '1.3.0.0'")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTestDatabase database(c.form);
        database.Execute(c.before);
        const auto module = database.Connect();
        // Checks that each starting database really lacks part of the trail before the upgrade.
        EXPECT_NE(TrailObjects(*module), expected);
        TBDPolycyte access(*module);
        // On failure, the last dialog text explains why UpgradeDatabase returned false.
        ASSERT_TRUE(access.UpgradeDatabase()) << dialogs->LastText().toStdString();
        EXPECT_EQ(access.GetDatabaseVersion(), QStringLiteral("1.9.0.0"));
        EXPECT_EQ(TrailObjects(*module), expected);
        // Running the trail step again after the full upgrade must leave the objects unchanged.
        SchemaUpgrade::AddAuditTrail(*module); // again: nothing left to add
        module->Commit();
        EXPECT_EQ(TrailObjects(*module), expected);

        TAuditTrail trail(*module);
        trail.Append(Entry("criar", 1));
        trail.Append(Entry("alterar", 1));
        module->Commit();
        const TAuditVerification verified = trail.Verify();
        EXPECT_TRUE(verified.Ok()) << verified.Reason().toStdString();
        EXPECT_EQ(verified.Rows, 2);
        // After the upgrade, the restored trigger refuses a delete.
        EXPECT_THROW(module->Execute(QStringLiteral("delete from AUDITORIA")), EDatabaseError);
    }
    EXPECT_TRUE(dialogs->Shown().isEmpty()) << dialogs->LastText().toStdString();
}

TEST_F(AuditTrailTest, AuditAnEntryWithoutActionOrWithTooLongANameIsRefusedAndLongNamesAreCut)
{
    const auto module = FDatabase.Connect();
    TAuditTrail trail(*module);
    const struct {
        const char* what;
        void (*change)(TAuditEntry&);
    } refused[] = {
        {"no action", [](TAuditEntry& e) { e.Action.clear(); }},
        {"blank action", [](TAuditEntry& e) { e.Action = QStringLiteral("  "); }},
        {"action of 41 characters", [](TAuditEntry& e) { e.Action = QString(41, QLatin1Char('a')); }},
        {"table of 32 characters", [](TAuditEntry& e) { e.Table = QString(32, QLatin1Char('T')); }},
    };
    for (const auto& r : refused) {
        TAuditEntry entry = Entry("alterar", 1);
        r.change(entry);
        EXPECT_THROW(trail.Append(entry), EPolycyteError) << r.what;
    }
    // The refused entries left no rows behind.
    EXPECT_EQ(trail.Verify().Rows, 0);

    // The user is cut from 70 to 60 characters and the station from 120 to 100, instead of being
    // refused.
    TAuditEntry longNames = Entry("imprimir", 1);
    longNames.User = QString(70, QLatin1Char('u'));
    longNames.Station = QString(120, QLatin1Char('s'));
    const TAuditRow stored = trail.Append(longNames);
    EXPECT_EQ(stored.User, QString(60, QLatin1Char('u')));
    EXPECT_EQ(stored.Station, QString(100, QLatin1Char('s')));
    module->Commit();
    // Verification passes, so the hash was computed over the cut texts that were stored.
    EXPECT_TRUE(trail.Verify().Ok());
}

// Two workstations, each in a long transaction started before the other's rows: every append chains after the
// last row anyone committed, its own rows not yet committed included, and a rolled-back append leaves no hole.
TEST_F(AuditTrailTest, AuditTwoConnectionsAppendingInTurnKeepOneChain)
{
    const auto first = FDatabase.Connect();
    const auto second = FDatabase.Connect();
    // Each trail works through its own connection and therefore its own transaction.
    TAuditTrail a(*first), b(*second);
    // Both snapshots are taken before any row exists.
    EXPECT_TRUE(a.Verify().Ok());
    EXPECT_TRUE(b.Verify().Ok());

    // Trace of the ids: the first connection commits row 1. The second connection sees it, adds
    // rows 2 and 3, and commits. The first adds row 4 but rolls it back. The second then takes id
    // 4 again, so no hole is left.
    EXPECT_EQ(a.Append(Entry("criar", 1)).Id, 1);
    first->Commit();
    EXPECT_EQ(b.Append(Entry("alterar", 1)).Id, 2) << "the row committed after this snapshot is seen";
    EXPECT_EQ(b.Append(Entry("salvar", 1)).Id, 3) << "its own row not yet committed is seen";
    second->Commit();
    EXPECT_EQ(a.Append(Entry("imprimir", 1)).Id, 4);
    first->Rollback();
    EXPECT_EQ(b.Append(Entry("pdf", 1)).Id, 4) << "the number of a rolled-back row is taken again";
    second->Commit();

    // A third connection waits for the first's row not yet committed, then chains after it.
    const TAuditRow held = a.Append(Entry("dicom", 2));
    QString error;
    // The thread connects and appends on its own. Any exception is stored as text, so the check
    // runs on the main thread after join.
    std::thread waiting([this, &error] {
        try {
            const auto third = FDatabase.Connect();
            TAuditTrail(*third).Append(Entry("pacs", 2));
            third->Commit();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    });
    // This commit lets the waiting append go on. It then chains after row 5 as row 6.
    first->Commit();
    waiting.join();
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    first->Commit(); // a snapshot that sees the third's row

    const TAuditVerification verified = TAuditTrail(*first).Verify();
    EXPECT_TRUE(verified.Ok()) << verified.Reason().toStdString();
    EXPECT_EQ(verified.Rows, 6);
    // The held row kept id 5, and the third connection's row followed it.
    EXPECT_EQ(held.Id, 5);
    EXPECT_EQ(SelectRows(*first, QStringLiteral("select AUD_ID, AUD_ACAO from AUDITORIA order by AUD_ID")),
              QStringList({"1|criar", "2|alterar", "3|salvar", "4|pdf", "5|dicom", "6|pacs"}));
}

// Two threads, each with a connection of its own, append in rounds: both take their snapshot, meet, then append
// and commit at once. Whichever comes second in a round meets a row its snapshot does not hold, either waiting
// for it or finding it committed, every round.
TEST_F(AuditTrailTest, AuditTwoThreadsAppendingAtOnceKeepOneChain)
{
    // Each of the two threads appends 25 rows, one per round.
    constexpr int kEach = 25;
    // A barrier of two, so that in each round both threads take their snapshot first and then
    // append together.
    std::barrier round(2);
    const auto work = [this, &round](const char* station, QString* error) {
        try {
            const auto module = FDatabase.Connect();
            TAuditTrail trail(*module);
            for (int k = 0; k < kEach; ++k) {
                // Entries differ only in station, so the per-station count below shows that no row
                // was lost.
                TAuditEntry entry = Entry("salvar", k);
                entry.Station = QString::fromUtf8(station);
                module->Commit(); // the next snapshot, before the other's row of this round
                round.arrive_and_wait();
                // The second thread to reach the table in a round meets the other's row: either
                // still uncommitted or committed after its snapshot.
                trail.Append(entry);
                module->Commit();
            }
        } catch (const std::exception& e) {
            *error = QString::fromUtf8(e.what());
            round.arrive_and_drop(); // the other thread does not wait for this one any more
        }
    };
    QString errorA, errorB;
    // Each thread gets its own error string, read only after join.
    std::thread a(work, "ESTACAO-A", &errorA), b(work, "ESTACAO-B", &errorB);
    a.join();
    b.join();
    EXPECT_TRUE(errorA.isEmpty()) << errorA.toStdString();
    EXPECT_TRUE(errorB.isEmpty()) << errorB.toStdString();

    const auto module = FDatabase.Connect();
    const TAuditVerification verified = TAuditTrail(*module).Verify();
    EXPECT_TRUE(verified.Ok()) << verified.Reason().toStdString();
    // 50 rows in one whole chain, 25 from each station.
    EXPECT_EQ(verified.Rows, 2 * kEach);
    EXPECT_EQ(SelectRows(*module, QStringLiteral("select AUD_ESTACAO, count(*) from AUDITORIA group by 1 order by 1")),
              QStringList({QStringLiteral("ESTACAO-A|%1").arg(kEach), QStringLiteral("ESTACAO-B|%1").arg(kEach)}));
}

} // namespace
