// What keeps the audit trail answerable when it is tampered with: numbering that stops plainly at a row written
// with the largest number instead of wrapping into key violations, logins that go on (counted and locked) while
// the administrator is told, an anchor (the last row's number and hash) that polycyte-dbtool prints and compares
// so rows cut from the end or a rewritten tail are found, and wrong passwords tried at once on one account that
// are each counted.
#include "ActionAudit.h"
#include "AuditTrail.h"
#include "DbToolRun.h"
#include "PolycyteError.h"
#include "QtPrinters.h"
#include "TestDatabase.h"
#include "UfrmDataModule.h"
#include "UserAccounts.h"

#include <QFile>
#include <barrier>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

const QStringList kTriggersOff{QStringLiteral("alter trigger AUDITORIA_SEM_ALTERACAO inactive"),
                               QStringLiteral("alter trigger AUDITORIA_SEM_EXCLUSAO inactive")};
const QStringList kTriggersOn{QStringLiteral("alter trigger AUDITORIA_SEM_ALTERACAO active"),
                              QStringLiteral("alter trigger AUDITORIA_SEM_EXCLUSAO active")};

// What the engine says in its own words, which never reaches the person at the workstation.
bool SaysEngineText(const QString& text)
{
    for (const char* raw : {"violation", "deadlock", "conflict", "PRIMARY", "UNIQUE KEY", "concurrent"})
        if (text.contains(QLatin1String(raw), Qt::CaseInsensitive))
            return true;
    return false;
}

TAuditEntry Entry(const char* action)
{
    TAuditEntry entry;
    entry.User = QStringLiteral("ana");
    entry.Action = QString::fromUtf8(action);
    entry.Table = QStringLiteral("EXAME");
    return entry;
}

std::vector<TAuditRow> Append(const TTestDatabase& database, int count)
{
    const auto module = database.Connect();
    TAuditTrail trail(*module);
    std::vector<TAuditRow> rows;
    for (int k = 0; k < count; ++k)
        rows.push_back(trail.Append(Entry("imprimir")));
    module->Commit();
    return rows;
}

TAccount Account(const char* login, TRole role)
{
    TAccount account;
    account.Login = QString::fromUtf8(login);
    account.Name = QString::fromUtf8(login);
    account.Role = role;
    return account;
}

} // namespace

TEST(AuditAnchorText, AuditAnchorTextsAreReadStrictly)
{
    const QString hash = QString(64, QLatin1Char('a'));
    const struct {
        QString text;
        std::optional<int> id; // none: refused
    } cases[] = {
        {QStringLiteral("12:") + hash, 12},
        {QStringLiteral("  7:") + hash.toUpper() + QStringLiteral("\n"), 7},
        {QStringLiteral("2147483647:") + hash, 2147483647},
        {QStringLiteral("2147483648:") + hash, std::nullopt},
        {QStringLiteral("0:") + hash, std::nullopt},
        {QStringLiteral("07:") + hash, std::nullopt},
        {QStringLiteral("-3:") + hash, std::nullopt},
        {QStringLiteral("12:") + hash.left(63), std::nullopt},
        {QStringLiteral("12:") + hash.left(63) + QLatin1Char('g'), std::nullopt},
        {QStringLiteral("12 ") + hash, std::nullopt},
        {hash, std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<TAuditAnchor> anchor = TAuditAnchor::Parse(c.text);
        ASSERT_EQ(anchor.has_value(), c.id.has_value()) << c.text.toStdString();
        if (anchor) {
            EXPECT_EQ(anchor->Id, *c.id);
            EXPECT_EQ(anchor->Hash, hash) << "kept in lower case";
            EXPECT_EQ(TAuditAnchor::Parse(anchor->Text())->Text(), anchor->Text());
        }
    }
}

// One row inserted behind the program's back with the largest number: appends stop with a message that says so
// (never the engine's key violation), reports and new accounts are refused with it, and logins still work (a wrong
// password still counts and locks) while an administrator's login brings the message.
TEST(AuditAnchorFull, AuditAnchorARowAtTheLargestNumberStopsAppendsPlainlyAndLoginsGoOn)
{
    TTestDatabase database;
    auto module = database.Connect();
    TUserAccounts accounts(*module);
    const TSessionUser nobody = TSessionUser::WithoutLogin();
    accounts.Create(Account("chefe", TRole::Administrator), QStringLiteral("senha-do-chefe"), nobody);
    accounts.Create(Account("operador", TRole::Operator), QStringLiteral("senha-do-operador"), nobody);
    TLoginOutcome outcome = accounts.Login(QStringLiteral("chefe"), QStringLiteral("senha-do-chefe"));
    ASSERT_TRUE(outcome.Ok());
    EXPECT_EQ(outcome.TrailProblem, QString()) << "a whole trail says nothing";

    database.Execute({QStringLiteral("insert into AUDITORIA (AUD_ID, AUD_MOMENTO, AUD_ACAO, AUD_HASH) values "
                                     "(2147483647, current_timestamp, 'x', '%1')")
                          .arg(QString(64, QLatin1Char('0')))});
    module = database.Connect();
    TUserAccounts after(*module);

    // Appending says what happened, in the operator's words, twice in a row (nothing wraps meanwhile).
    for (int k = 0; k < 2; ++k) {
        try {
            TAuditTrail(*module).Append(Entry("imprimir"));
            ADD_FAILURE() << "appended past the largest number";
        } catch (const EAuditTrailFull& error) {
            EXPECT_TRUE(error.Message().contains(QStringLiteral("2147483647"))) << error.Message().toStdString();
            EXPECT_FALSE(SaysEngineText(error.Message())) << error.Message().toStdString();
        }
        module->Rollback();
    }
    EXPECT_EQ(SelectRows(*module, QStringLiteral("select count(*) from AUDITORIA where AUD_ID < 0")), QStringList{"0"});

    // A report is not made unrecorded, and an account is not created unrecorded: both say why plainly.
    try {
        ActionAudit::Record(*module, {Entry("imprimir")}, QStringLiteral("Imprimir"));
        ADD_FAILURE() << "a report went out unrecorded";
    } catch (const EAuditNotRecorded& error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("não aceita mais registros"))) << error.Message().toStdString();
        EXPECT_FALSE(SaysEngineText(error.Message())) << error.Message().toStdString();
    }
    try {
        after.Create(Account("novo", TRole::Operator), QStringLiteral("senha-do-novo"), nobody);
        ADD_FAILURE() << "an account was created unrecorded";
    } catch (const EPolycyteError& error) {
        EXPECT_FALSE(SaysEngineText(error.Message())) << error.Message().toStdString();
    }
    module->Commit();
    EXPECT_EQ(SelectRows(*module, QStringLiteral("select count(*) from USUARIO where USU_LOGIN = 'novo'")),
              QStringList{"0"});

    // Logins go on: the operator enters, wrong passwords are counted and lock the account.
    outcome = after.Login(QStringLiteral("operador"), QStringLiteral("senha-do-operador"));
    EXPECT_TRUE(outcome.Ok()) << outcome.Message.toStdString();
    EXPECT_TRUE(outcome.TrailProblem.contains(QStringLiteral("não pôde ser registrada"))) << outcome.TrailProblem.toStdString();
    for (int attempt = 1; attempt <= TUserAccounts::kMaxAttempts; ++attempt)
        outcome = after.Login(QStringLiteral("operador"), QStringLiteral("errada-errada"));
    EXPECT_EQ(outcome.Result, TLoginOutcome::TResult::Locked) << outcome.Message.toStdString();
    EXPECT_FALSE(SaysEngineText(outcome.Message)) << outcome.Message.toStdString();

    // The administrator enters and is told.
    outcome = after.Login(QStringLiteral("chefe"), QStringLiteral("senha-do-chefe"));
    ASSERT_TRUE(outcome.Ok()) << outcome.Message.toStdString();
    EXPECT_TRUE(outcome.TrailProblem.contains(QStringLiteral("2147483647"))) << outcome.TrailProblem.toStdString();
    EXPECT_FALSE(SaysEngineText(outcome.TrailProblem)) << outcome.TrailProblem.toStdString();
}

// What a glance at the end of the trail tells the administrator, for each way it is hurt.
TEST(AuditAnchorAlert, AuditAnchorTheAlertNamesWhatIsWrongAtTheEndOfTheTrail)
{
    const struct {
        const char* name;
        QStringList damage; // run with the triggers off
        const char* said;   // empty: nothing to say
    } cases[] = {
        {"whole", {}, ""},
        {"a row removed in the middle", {QStringLiteral("delete from AUDITORIA where AUD_ID = 2")},
         "tem 3 registros, mas o último tem o número 4"},
        {"the last row changed", {QStringLiteral("update AUDITORIA set AUD_ACAO = 'rever' where AUD_ID = 4")},
         "último registro da trilha de auditoria (número 4) não confere"},
        {"the largest number taken",
         {QStringLiteral("insert into AUDITORIA (AUD_ID, AUD_MOMENTO, AUD_ACAO, AUD_HASH) values "
                         "(2147483647, current_timestamp, 'x', 'x')")},
         "o maior possível"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTestDatabase database;
        Append(database, 4);
        if (!c.damage.isEmpty()) {
            database.Execute(kTriggersOff);
            database.Execute(c.damage);
            database.Execute(kTriggersOn);
        }
        const auto module = database.Connect();
        const QString alert = TAuditTrail(*module).Alert();
        if (QString::fromUtf8(c.said).isEmpty())
            EXPECT_EQ(alert, QString());
        else
            EXPECT_TRUE(alert.contains(QString::fromUtf8(c.said))) << alert.toStdString();
    }
}

// The tool prints the anchor; given one back later it says whether the trail still holds that row with that hash:
// a tail cut off or rewritten leaves the chain whole, and only the anchor finds it.
TEST(AuditAnchorTool, AuditAnchorTheToolFindsATailCutOffOrRewritten)
{
    TTestDatabase database;
    const QString ini = database.WriteSettingsFile();
    const auto verify = [&](const QStringList& more = {}) {
        return RunDbTool(QStringList{QStringLiteral("audit-verify"), database.Path(), QStringLiteral("--ini"), ini} +
                         more);
    };
    const std::vector<TAuditRow> rows = Append(database, 5);
    TToolRun run = verify();
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const TAuditAnchor last{5, rows.back().Hash}, third{3, rows[2].Hash};
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("Âncora (último registro): ") + last.Text())) << run.out.toStdString();

    // The same anchor, given as text or in a file, and an older one are held.
    const QString anchorFile = database.Folder() + QStringLiteral("/copia.fbk.ancora");
    {
        QFile file(anchorFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((last.Text() + QLatin1Char('\n')).toUtf8());
    }
    for (const QString& given : {last.Text(), anchorFile, third.Text()}) {
        run = verify({QStringLiteral("--anchor"), given});
        EXPECT_EQ(run.exitCode, 0) << given.toStdString() << "\n" << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("com o hash da âncora"))) << run.out.toStdString();
    }

    // The last two rows cut off: the chain is whole, the anchor of row 5 is gone, that of row 3 is still held.
    database.Execute(kTriggersOff);
    database.Execute({QStringLiteral("delete from AUDITORIA where AUD_ID > 3")});
    EXPECT_EQ(verify().exitCode, 0);
    run = verify({QStringLiteral("--anchor"), last.Text()});
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("não contém mais o registro 5"))) << run.out.toStdString();
    EXPECT_EQ(verify({QStringLiteral("--anchor"), third.Text()}).exitCode, 0);

    // Rewritten from row 3 on, with every hash recomputed: still a whole chain, but row 5 is another.
    database.Execute({QStringLiteral("delete from AUDITORIA where AUD_ID >= 3")});
    database.Execute(kTriggersOn);
    Append(database, 3);
    EXPECT_EQ(verify().exitCode, 0);
    for (const TAuditAnchor& anchor : {last, third}) {
        run = verify({QStringLiteral("--anchor"), anchor.Text()});
        EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("não tem mais o hash da âncora"))) << run.out.toStdString();
    }

    // An anchor that is none is refused by name, as something not checked.
    run = verify({QStringLiteral("--anchor"), QStringLiteral("5:abc")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("--anchor precisa de <número>:<hash>"))) << run.err.toStdString();
}

// Twenty wrong passwords typed at once for one account, each on a connection of its own: every one is counted (the
// fifth locks the account, the rest find it locked), every one is in the trail, and nobody sees the engine's words.
TEST(RolesLoginsCountedUnderContention, RolesTwentyParallelWrongPasswordsLockTheAccount)
{
    TTestDatabase database;
    {
        const auto module = database.Connect();
        TUserAccounts(*module).Create(Account("alvo", TRole::Operator), QStringLiteral("senha-certa-1"),
                                      TSessionUser::WithoutLogin());
    }
    constexpr int kAttempts = 20;
    std::barrier start(kAttempts);
    std::vector<TLoginOutcome> outcomes(kAttempts);
    std::vector<QString> errors(kAttempts);
    std::vector<std::thread> threads;
    for (int k = 0; k < kAttempts; ++k)
        threads.emplace_back([&, k] {
            try {
                const auto module = database.Connect();
                TUserAccounts accounts(*module);
                start.arrive_and_wait();
                outcomes[k] = accounts.Login(QStringLiteral("alvo"), QStringLiteral("senha-errada-%1").arg(k));
            } catch (const std::exception& error) {
                errors[k] = QString::fromUtf8(error.what());
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    int refused = 0, locked = 0;
    for (int k = 0; k < kAttempts; ++k) {
        EXPECT_EQ(errors[k], QString()) << k;
        EXPECT_FALSE(SaysEngineText(outcomes[k].Message)) << outcomes[k].Message.toStdString();
        EXPECT_EQ(outcomes[k].TrailProblem, QString()) << k;
        refused += outcomes[k].Result == TLoginOutcome::TResult::Refused;
        locked += outcomes[k].Result == TLoginOutcome::TResult::Locked;
    }
    EXPECT_EQ(refused, TUserAccounts::kMaxAttempts - 1);
    EXPECT_EQ(locked, kAttempts - refused);

    const auto module = database.Connect();
    EXPECT_EQ(SelectRows(*module, QStringLiteral("select count(*) from USUARIO where USU_LOGIN = 'alvo' and "
                                                 "USU_BLOQUEADOATE is not null")),
              QStringList{"1"});
    EXPECT_EQ(SelectRows(*module, QStringLiteral("select AUD_ACAO, count(*) from AUDITORIA where AUD_USUARIO = 'alvo' "
                                                 "group by 1 order by 1")),
              QStringList({QStringLiteral("bloquear|1"), QStringLiteral("login recusado|%1").arg(kAttempts - 1)}));
    const TAuditVerification verified = TAuditTrail(*module).Verify();
    EXPECT_TRUE(verified.Ok()) << verified.Reason().toStdString();
    // And the right password waits for the lock to end, like any other.
    EXPECT_EQ(TUserAccounts(*module).Login(QStringLiteral("alvo"), QStringLiteral("senha-certa-1")).Result,
              TLoginOutcome::TResult::Locked);
}
