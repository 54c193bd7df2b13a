// The accounts: passwords kept only as Argon2id hashes, logins that count wrong passwords and lock the account,
// account changes an administrator makes (never leaving the database without an administrator), each written to
// the audit trail; older databases get the accounts, the signature columns and the addenda.
#include "UserAccounts.h"
#include "AuditTrail.h"
#include "PolycyteError.h"
#include "SchemaUpgrade.h"
#include "ScriptedDialogs.h"
#include "TestDatabase.h"
#include "UDataBasePolycyte.h"
#include "UfrmDataModule.h"

#include <gtest/gtest.h>

namespace {

// Builds an account from the given login, role and optional register doctor, with a name made of
// "Conta " and the login; every other field keeps TAccount's defaults. The update test expects
// this name as the old value in the trail, so changing the prefix changes that expectation.
TAccount Account(const char* login, TRole role, std::optional<int> doctor = std::nullopt)
{
    TAccount account;
    account.Login = QString::fromUtf8(login);
    account.Name = QStringLiteral("Conta %1").arg(QString::fromUtf8(login));
    account.Role = role;
    account.Doctor = doctor;
    return account;
}

// Each test gets a fresh test database, a module connected to it, a session user without login who
// performs every change as administrator, and the accounts bound to that module.
class UsersAccounts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The module must exist first, because TUserAccounts is built on *FModule.
        FModule = FDatabase.Connect();
        FAdmin = TSessionUser::WithoutLogin();
        FAccounts = std::make_unique<TUserAccounts>(*FModule);
    }
    // The trail's rows of the accounts: action|user|row|detail.
    QStringList Trail()
    {
        // Ends the module's own transaction before reading, so rows the accounts committed on
        // their own connection are visible to the select below.
        FModule->Commit();
        // Ordered by AUD_ID, so first() is the oldest row; each row comes back in the
        // action|user|row|detail form that every trail expectation below is written in.
        return SelectRows(*FModule, QStringLiteral("select AUD_ACAO, AUD_USUARIO, AUD_REGISTRO, AUD_DETALHE from "
                                                   "AUDITORIA where AUD_TABELA = 'USUARIO' order by AUD_ID"));
    }

    TTestDatabase FDatabase;
    std::unique_ptr<TDataModule1> FModule;
    TSessionUser FAdmin;
    // Members are destroyed in reverse order of declaration, so the accounts go before the module,
    // and the module before the database.
    std::unique_ptr<TUserAccounts> FAccounts;
};

} // namespace

TEST(UsersPassword, UsersPasswordsAreKeptAsSaltedArgon2idHashesOnly)
{
    const QString first = TUserAccounts::HashPassword(QStringLiteral("Córnea-2026"));
    const QString second = TUserAccounts::HashPassword(QStringLiteral("Córnea-2026"));
    EXPECT_TRUE(first.startsWith(QLatin1String("$argon2id$"))) << first.toStdString();
    // Two hashes of one password must differ and yet both verify below.
    EXPECT_NE(first, second) << "each hash has a salt of its own";
    EXPECT_FALSE(first.contains(QLatin1String("Córnea")));
    EXPECT_TRUE(TUserAccounts::CheckPassword(first, QStringLiteral("Córnea-2026")));
    EXPECT_TRUE(TUserAccounts::CheckPassword(second, QStringLiteral("Córnea-2026")));
    // Each near miss differs from the password only by case, a trailing space, emptiness or a
    // missing accent, and each must be refused against the first hash.
    for (const char* wrong : {"córnea-2026", "Córnea-2026 ", "", "Cornea-2026"})
        EXPECT_FALSE(TUserAccounts::CheckPassword(first, QString::fromUtf8(wrong))) << wrong;
    // A stored value that is not a hash gives false; an exception here would fail the test.
    EXPECT_FALSE(TUserAccounts::CheckPassword(QStringLiteral("not a hash"), QStringLiteral("x")));

    // PasswordProblem takes the password and its confirmation and returns an empty text only when
    // both are acceptable. Seven characters are too few, eight spaces are refused, eight digits
    // with a confirmation one digit off are refused, and the same eight digits twice pass.
    EXPECT_FALSE(TUserAccounts::PasswordProblem(QStringLiteral("1234567"), QStringLiteral("1234567")).isEmpty());
    EXPECT_FALSE(TUserAccounts::PasswordProblem(QStringLiteral("        "), QStringLiteral("        ")).isEmpty());
    EXPECT_FALSE(TUserAccounts::PasswordProblem(QStringLiteral("12345678"), QStringLiteral("12345679")).isEmpty());
    EXPECT_TRUE(TUserAccounts::PasswordProblem(QStringLiteral("12345678"), QStringLiteral("12345678")).isEmpty());
}

TEST_F(UsersAccounts, UsersLoginSucceedsCountsWrongPasswordsAndLocksAfterFive)
{
    // A new database has no administrator until the first one is created.
    EXPECT_FALSE(FAccounts->HasAdministrator());
    const int id =
        FAccounts->Create(Account("Ana.Souza", TRole::Administrator), QStringLiteral("senha-forte-1"), FAdmin);
    EXPECT_TRUE(FAccounts->HasAdministrator());
    FModule->Commit(); // the accounts commit on a connection of their own
    // Created as "Ana.Souza", the login is expected back in lower case.
    EXPECT_EQ(SelectRows(*FModule, QStringLiteral("select USU_LOGIN from USUARIO")), QStringList{"ana.souza"});
    EXPECT_TRUE(
        SelectRows(*FModule, QStringLiteral("select 1 from USUARIO where USU_SENHA containing 'senha'")).isEmpty());

    const QDateTime start = QDateTime::currentDateTimeUtc();
    // The login typed with spaces around it and in mixed case must still find the account; the
    // moment is passed in, so the lock can be tested without waiting.
    TLoginOutcome outcome = FAccounts->Login(QStringLiteral(" ANA.souza "), QStringLiteral("senha-forte-1"), start);
    ASSERT_TRUE(outcome.Ok()) << outcome.Message.toStdString();
    EXPECT_EQ(outcome.User.Id, id);
    EXPECT_EQ(outcome.User.Role, TRole::Administrator);
    EXPECT_TRUE(outcome.User.Allows(TRight::Administer));

    // An unknown login and a wrong password get the same answer.
    const QString unknown = FAccounts->Login(QStringLiteral("ninguem"), QStringLiteral("x"), start).Message;
    // Runs kMaxAttempts − 1 times, one short of a lock: with a limit of five, that is four wrong
    // passwords, each refused with the same text an unknown login gets.
    for (int attempt = 1; attempt < TUserAccounts::kMaxAttempts; ++attempt) {
        outcome = FAccounts->Login(QStringLiteral("ana.souza"), QStringLiteral("Tr0ca-Err4da"), start);
        EXPECT_EQ(outcome.Result, TLoginOutcome::TResult::Refused) << attempt;
        EXPECT_EQ(outcome.Message, unknown);
    }
    // A right password before the fifth wrong one starts the count again.
    ASSERT_TRUE(FAccounts->Login(QStringLiteral("ana.souza"), QStringLiteral("senha-forte-1"), start).Ok());
    // The count restarted after the right password, so it takes kMaxAttempts wrong ones in a row
    // to lock, and the last outcome is Locked.
    for (int attempt = 1; attempt <= TUserAccounts::kMaxAttempts; ++attempt)
        outcome = FAccounts->Login(QStringLiteral("ana.souza"), QStringLiteral("Tr0ca-Err4da"), start);
    EXPECT_EQ(outcome.Result, TLoginOutcome::TResult::Locked);
    // The message must name the end of the lock in local HH:mm, which is start plus kLockMinutes ×
    // 60 seconds; were kLockMinutes 15, a start at 10:02 local would give "10:17".
    const QString until = start.addSecs(TUserAccounts::kLockMinutes * 60).toLocalTime().toString("HH:mm");
    EXPECT_TRUE(outcome.Message.contains(until)) << outcome.Message.toStdString();

    // Locked: even the right password is refused until the lock ends.
    outcome = FAccounts->Login(QStringLiteral("ana.souza"), QStringLiteral("senha-forte-1"), start.addSecs(60));
    EXPECT_EQ(outcome.Result, TLoginOutcome::TResult::Locked);
    // One second after the lock ends, the right password works again.
    EXPECT_TRUE(FAccounts
                    ->Login(QStringLiteral("ana.souza"), QStringLiteral("senha-forte-1"),
                            start.addSecs(TUserAccounts::kLockMinutes * 60 + 1))
                    .Ok());

    // An administrator lifts a lock at once.
    for (int attempt = 1; attempt <= TUserAccounts::kMaxAttempts; ++attempt)
        FAccounts->Login(QStringLiteral("ana.souza"), QStringLiteral("Tr0ca-Err4da"), start);
    // After Unlock the right password gets in at the very moment the lock was set, with no wait.
    FAccounts->Unlock(id, FAdmin);
    EXPECT_TRUE(FAccounts->Login(QStringLiteral("ana.souza"), QStringLiteral("senha-forte-1"), start).Ok());

    const QStringList trail = Trail();
    // The oldest row of the accounts' trail is the creation.
    EXPECT_EQ(trail.first().section('|', 0, 0), QStringLiteral("criar"));
    // A login is recorded under the account's own login, with its id and an empty detail.
    EXPECT_TRUE(trail.contains(QStringLiteral("entrar|ana.souza|%1|").arg(id)));
    // The unknown login is recorded once, under the name that was typed.
    EXPECT_EQ(trail.filter(QStringLiteral("login recusado|ninguem|")).size(), 1) << trail.join('\n').toStdString();
    EXPECT_TRUE(trail.contains(QStringLiteral("bloquear|ana.souza|%1|5 senhas erradas seguidas").arg(id)));
    // An unlock is recorded under the administrator's login, not the account's.
    EXPECT_TRUE(trail.contains(QStringLiteral("desbloquear|%1|%2|").arg(FAdmin.Login).arg(id)));
    // No row may carry either password, in whole or in part.
    for (const QString& row : trail)
        EXPECT_FALSE(row.contains(QLatin1String("senha-forte")) || row.contains(QLatin1String("Tr0ca")))
            << row.toStdString();
    // The trail's own integrity check must still pass after all these appends.
    EXPECT_TRUE(TAuditTrail(*FModule).Verify().Ok());
}

TEST_F(UsersAccounts, UsersAccountsAreCheckedAndTheLastAdministratorStays)
{
    const int admin = FAccounts->Create(Account("admin", TRole::Administrator), QStringLiteral("12345678"), FAdmin);
    // Each refused creation lists the case, the account, the password and a fragment its error
    // message must contain; "ADMIN" clashes with the existing "admin" because logins compare
    // without regard to case.
    const struct {
        const char* what;
        TAccount account;
        const char* password;
        const char* message;
    } refused[] = {
        {"login used", Account("ADMIN", TRole::Operator), "12345678", "Já existe"},
        {"login with a space", Account("ana souza", TRole::Operator), "12345678", "O usuário deve ter"},
        {"accented login", Account("inês", TRole::Operator), "12345678", "O usuário deve ter"},
        {"empty login", Account("", TRole::Operator), "12345678", "O usuário deve ter"},
        {"doctor without doctor", Account("dra.ines", TRole::Doctor), "12345678", "médico do cadastro"},
        {"short password", Account("joao", TRole::Operator), "1234567", "pelo menos 8"},
    };
    // A creation that does not throw is reported as a failure, and an error of any other type
    // escapes and fails the test too.
    for (const auto& c : refused) {
        try {
            FAccounts->Create(c.account, QString::fromUtf8(c.password), FAdmin);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const EPolycyteError& error) {
            EXPECT_TRUE(error.Message().contains(QString::fromUtf8(c.message)))
                << c.what << ": " << error.Message().toStdString();
        }
    }
    // None of the refused creations left a row behind.
    EXPECT_EQ(FAccounts->List().size(), 1);

    TAccount demoted = FAccounts->List().first();
    demoted.Role = TRole::Operator;
    // The only administrator can be neither demoted to operator nor, below, deactivated.
    EXPECT_THROW(FAccounts->Update(demoted, FAdmin), EPolycyteError);
    demoted.Role = TRole::Administrator;
    demoted.Active = false;
    EXPECT_THROW(FAccounts->Update(demoted, FAdmin), EPolycyteError);

    // A doctor account must point at a register doctor, here 7.
    const int doctor = FAccounts->Create(Account("dra.ines", TRole::Doctor, 7), QStringLiteral("87654321"), FAdmin);
    // The test expects List in creation order; the ASSERT stops it if the second account is not
    // the doctor.
    TAccount changed = FAccounts->List().at(1);
    ASSERT_EQ(changed.Id, doctor);
    changed.Role = TRole::Administrator;
    changed.Name = QStringLiteral("Inês Prado");
    // Promoting the doctor leaves two administrators, which is what lets the first one be demoted
    // and deactivated next.
    FAccounts->Update(changed, FAdmin);
    demoted.Active = false;
    demoted.Role = TRole::Operator;
    FAccounts->Update(demoted, FAdmin); // another administrator exists now
    // Called without a moment; an inactive account is refused the same way as a wrong password,
    // not locked.
    EXPECT_EQ(FAccounts->Login(QStringLiteral("admin"), QStringLiteral("12345678")).Result,
              TLoginOutcome::TResult::Refused)
        << "an inactive account cannot log in";

    // After an administrator sets a new password, only the new one logs in.
    FAccounts->SetPassword(doctor, QStringLiteral("nova-senha-9"), FAdmin);
    EXPECT_FALSE(FAccounts->Login(QStringLiteral("dra.ines"), QStringLiteral("87654321")).Ok());
    EXPECT_TRUE(FAccounts->Login(QStringLiteral("dra.ines"), QStringLiteral("nova-senha-9")).Ok());

    const QStringList trail = Trail();
    EXPECT_TRUE(trail.contains(QStringLiteral("alterar|%1|%2|{\"USU_NOME\":[\"Conta dra.ines\",\"In\\u00eas "
                                              "Prado\"],\"USU_PERFIL\":[1,2]}")
                                   .arg(FAdmin.Login)
                                   .arg(doctor)))
        << trail.join('\n').toStdString();
    // A password change is recorded with an empty detail.
    EXPECT_TRUE(trail.contains(QStringLiteral("senha|%1|%2|").arg(FAdmin.Login).arg(doctor)));
    EXPECT_GT(admin, 0);
}

// A database of the form before the accounts gets them, the signature columns and the addenda with every trigger
// and index a new database has.
TEST(UsersUpgrade, UsersAnOlderDatabaseGetsAccountsSignaturesAndAddenda)
{
    // Scripted dialogs answer anything the upgrade asks, and the last text shown explains a failed
    // upgrade.
    TScriptedDialogsScope dialogs;
    // Collects the triggers with their source, the indexes not named by the system, and the
    // columns of the three tables, so two equal lists mean the same schema in every part the
    // upgrade adds.
    const auto objects = [](TDataModule1& module) {
        return SelectRows(module, QStringLiteral("select trim(RDB$TRIGGER_NAME), RDB$TRIGGER_SOURCE from RDB$TRIGGERS "
                                                 "where RDB$RELATION_NAME in ('EXAME', 'ADENDO', 'USUARIO') "
                                                 "order by 1")) +
               SelectRows(module, QStringLiteral("select trim(RDB$INDEX_NAME) from RDB$INDICES where "
                                                 "RDB$RELATION_NAME in ('ADENDO', 'USUARIO') and RDB$INDEX_NAME "
                                                 "not starting with 'RDB$' order by 1")) +
               SelectRows(module, QStringLiteral("select trim(RDB$FIELD_NAME) from RDB$RELATION_FIELDS where "
                                                 "RDB$RELATION_NAME in ('EXAME', 'ADENDO', 'USUARIO') order by 1"));
    };
    TTestDatabase current;
    const QStringList expected = objects(*current.Connect());
    // Guards against a comparison that would pass on an empty list.
    ASSERT_TRUE(expected.join('\n').contains(QLatin1String("EXAME_ASSINADO_ALTERACAO")));

    TTestDatabase older;
    // Rewinds a new database to the older form: after the statements from WithoutRoleObjects, it
    // drops the signature triggers, the two tables, the two exceptions and the signature columns,
    // and sets the version back.
    older.Execute(WithoutRoleObjects() + QStringList{QStringLiteral("drop trigger EXAME_ASSINADO_ALTERACAO"),
                   QStringLiteral("drop trigger EXAME_ASSINADO_EXCLUSAO"), QStringLiteral("drop table ADENDO"),
                   QStringLiteral("drop table USUARIO"), QStringLiteral("drop exception EXAME_ASSINADO"),
                   QStringLiteral("drop exception ADENDO_SOMENTE_INCLUSAO"),
                   QStringLiteral("alter table EXAME drop EXM_ASSINADOPOR, drop EXM_ASSINADOEM, drop EXM_ASSINATURA, "
                                  "drop EXM_PDFASSINADO"),
                   QStringLiteral("update DB_INFO set DB_VERSION = '1.4.0.0'")});
    const auto module = older.Connect();
    // The rewind must really differ from the new schema.
    EXPECT_NE(objects(*module), expected);
    TBDPolycyte access(*module);
    ASSERT_TRUE(access.UpgradeDatabase()) << dialogs->LastText().toStdString();
    EXPECT_EQ(access.GetDatabaseVersion(), QLatin1String(SchemaUpgrade::kCurrentVersion));
    EXPECT_EQ(objects(*module), expected);
    // Running the step again on an upgraded database must neither add nor fail anything; the
    // commit makes its result visible before the comparison.
    SchemaUpgrade::AddAccountsAndSignatures(*module); // again: nothing left to add
    module->Commit();
    EXPECT_EQ(objects(*module), expected);
    // An account can be created on the upgraded database.
    TUserAccounts accounts(*module);
    EXPECT_GT(accounts.Create(Account("admin", TRole::Administrator), QStringLiteral("12345678"),
                              TSessionUser::WithoutLogin()),
              0);
}
