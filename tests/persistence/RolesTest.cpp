// Each person's own server login with the role of their account: what the server itself refuses them, whatever
// client they use, how existing accounts become logins, and how an administrator manages the others'.
#include "AuditTrail.h"
#include "PolycyteError.h"
#include "ScriptedDialogs.h"
#include "ServerAccounts.h"
#include "ServerLogins.h"
#include "TestDatabase.h"
#include "UfrmDataModule.h"
#include "UserAccounts.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// A row of the trail, in the name of that user (empty: the connected person).
TAuditEntry Entry(const QString& user = {})
{
    // The action text "teste" is the same in every entry; only the user changes.
    TAuditEntry entry;
    entry.User = user;
    entry.Action = QStringLiteral("teste");
    return entry;
}

// Each test gets its own database and TServerLogins; SetUp skips the test with the reason when
// server logins cannot be used here.
class RolesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!FLogins.Available())
            GTEST_SKIP() << FLogins.WhyNot().toStdString();
    }

    QString Login(const char* who) { return FLogins.Login(who); }
    QMap<QString, QString> Enrol(const QList<std::tuple<QString, TRole, std::optional<int>>>& accounts)
    {
        return FLogins.Enrol(accounts);
    }
    std::unique_ptr<TDataModule1> AsPerson(const QString& login, const QString& password) const
    {
        return FLogins.AsPerson(login, password);
    }
    std::unique_ptr<TDataModule1> AsServerAdministrator() const { return FLogins.AsServerAdministrator(); }

    TScriptedDialogsScope FDialogs;
    TTestDatabase FDatabase;
    // FLogins is built from FDatabase, so FDatabase must stay declared before it to be constructed
    // first.
    TServerLogins FLogins{FDatabase};
};

} // namespace

TEST_F(RolesTest, RolesTheServerRefusesAnOperatorTheTrailTheAccountsASignedExaminationAndOtherRoles)
{
    const QString administrator = Login("adm"), operatorLogin = Login("op");
    // Enrol returns each enrolled login mapped to its one-time password.
    const auto passwords = Enrol({{administrator, TRole::Administrator, std::nullopt},
                                  {operatorLogin, TRole::Operator, std::nullopt}});
    ASSERT_EQ(passwords.size(), 2) << "no \"admin\" is made beside an active administrator";

    // The owner connection creates the data the operator will try to change: a signed examination
    // and one trail row.
    const auto owner = FDatabase.Connect();
    owner->Execute(QStringLiteral("insert into MEDICO (MED_NOME, MED_CRM) values ('Dr. A', '1')"));
    owner->Execute(QStringLiteral("insert into EXAME (EXM_MEDICO, EXM_DENSIDADE, EXM_ASSINADOEM, EXM_ASSINATURA) "
                                  "values (1, 2410, current_timestamp, 'x')"));
    owner->Commit();
    TAuditTrail(*owner).Append(Entry());
    owner->Commit();

    const auto person = AsPerson(operatorLogin, passwords.value(operatorLogin));
    // The operator's connection uses a personal login whose role and login come from the enrolled
    // account.
    EXPECT_TRUE(person->PersonalLogins);
    EXPECT_EQ(person->User.Role, TRole::Operator);
    EXPECT_EQ(person->User.Login, operatorLogin);

    // Changes to the trail, to the accounts and to examinations, turning off triggers, granting
    // the administrator role and signing: each is refused by the server.
    const char* refused[] = {
        "update AUDITORIA set AUD_ACAO = 'outra'",
        "delete from AUDITORIA",
        "insert into AUDITORIA (AUD_ID, AUD_MOMENTO, AUD_ACAO, AUD_HASH) values (99, current_timestamp, 'x', 'h')",
        "update USUARIO set USU_PERFIL = 2",
        "insert into USUARIO (USU_LOGIN, USU_NOME, USU_PERFIL) values ('novo', 'Novo', 2)",
        "update EXAME set EXM_DENSIDADE = 3500",
        "update EXAME set EXM_ASSINADOEM = null",
        "delete from EXAME",
        "insert into EXAME (EXM_MEDICO, EXM_ASSINADOEM) values (1, current_timestamp)",
        "alter trigger EXAME_ASSINADO_ALTERACAO inactive",
        "alter trigger AUDITORIA_SEM_ALTERACAO inactive",
        "grant POLYCYTE_ADMINISTRADOR to user \"OP\"",
        "execute procedure EXAME_ASSINAR (1, 1, current_timestamp, 'y', 'p')",
    };
    for (const char* statement : refused) {
        SCOPED_TRACE(statement);
        // Each statement must throw EPolycyteError; the rollback ends the failed transaction
        // before the next statement starts.
        EXPECT_THROW(person->ExecuteText(QString::fromUtf8(statement)), EPolycyteError);
        person->Rollback();
    }
    // A row of the trail in another person's name.
    EXPECT_THROW(TAuditTrail(*person).Append(Entry(administrator)),
                 EPolycyteError);
    person->Rollback();

    // What an operator does goes through: registering, and the trail in their own name.
    person->ExecuteText(QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME) values (1, 'Ana')"));
    TAuditTrail(*person).Append(Entry());
    person->Commit();
    owner->Commit(); // a snapshot that sees it
    // The newest trail row carries the operator's login as its user.
    EXPECT_EQ(SelectRows(*owner, QStringLiteral("select AUD_USUARIO from AUDITORIA order by AUD_ID desc rows 1")),
              QStringList{operatorLogin});
    // The examination still has its first density, so none of the refused updates changed it.
    EXPECT_EQ(SelectRows(*owner, QStringLiteral("select EXM_DENSIDADE from EXAME")), QStringList{"2410"});
}

TEST_F(RolesTest, RolesEnrolledAccountsLogInOnceWithTheOneTimePasswordAndThenWithTheirOwn)
{
    const QString administrator = Login("adm"), doctorLogin = Login("dr");
    const auto owner = FDatabase.Connect();
    owner->Execute(QStringLiteral("insert into MEDICO (MED_NOME, MED_CRM) values ('Dra. B', '2')"));
    owner->Commit();
    // The doctor account is tied to doctor 1, the row inserted just above.
    const auto passwords = Enrol(
        {{administrator, TRole::Administrator, std::nullopt}, {doctorLogin, TRole::Doctor, std::optional<int>(1)}});
    // Enrolling leaves no password hash in USUARIO: logins are checked by the server only.
    EXPECT_EQ(SelectRows(*owner, QStringLiteral("select count(*) from USUARIO where USU_SENHA is not null")),
              QStringList{"0"})
        << "the old hashes are gone";
    EXPECT_TRUE(ServerAccounts::EnrolAccounts(*AsServerAdministrator()).isEmpty()) << "enrolling again makes nothing";

    // The old password is not the server's.
    EXPECT_THROW(AsPerson(doctorLogin, QStringLiteral("senha-antiga")), EPolycyteError);
    auto doctor = AsPerson(doctorLogin, passwords.value(doctorLogin));
    EXPECT_EQ(doctor->User.Role, TRole::Doctor);
    EXPECT_EQ(doctor->User.Doctor, std::optional<int>(1));
    // A one-time password forces a change; after ChangeOwnPassword the new password works and the
    // one-time password no longer does.
    ASSERT_TRUE(ServerAccounts::MustChangePassword(*doctor));
    ServerAccounts::ChangeOwnPassword(*doctor, QStringLiteral("nova-senha-123"));
    EXPECT_FALSE(ServerAccounts::MustChangePassword(*doctor));
    EXPECT_TRUE(ServerAccounts::CheckPassword(*doctor, doctorLogin, QStringLiteral("nova-senha-123")));
    EXPECT_FALSE(ServerAccounts::CheckPassword(*doctor, doctorLogin, passwords.value(doctorLogin)));
    // Dropping the connection and logging in again shows that the new password holds for a new
    // session.
    doctor.reset();
    EXPECT_EQ(AsPerson(doctorLogin, QStringLiteral("nova-senha-123"))->User.Role, TRole::Doctor);

    // A login with no account in this database gets nothing, and says so.
    const QString stranger = Login("x");
    // A server user is made for a login with no account in USUARIO; ServerUser gives the server's
    // name for that login.
    AsServerAdministrator()->ExecuteText(
        QStringLiteral("create user \"%1\" password 'abcdefgh1'").arg(ServerAccounts::ServerUser(stranger)));
    try {
        AsPerson(stranger, QStringLiteral("abcdefgh1"));
        // Reaching this line means the login was let in, which the test counts as a failure.
        ADD_FAILURE() << "a login without an account was let in";
    } catch (const EPolycyteError& error) {
        // The refusal must say that the login has no account in this database.
        EXPECT_TRUE(error.Message().contains(QStringLiteral("não tem conta"))) << error.Message().toStdString();
    }
}

TEST_F(RolesTest, RolesTheAdministratorCreatesChangesAndDeactivatesLogins)
{
    const QString administrator = Login("adm"), operatorLogin = Login("novo");
    const auto passwords = Enrol({{administrator, TRole::Administrator, std::nullopt}});
    const auto admin = AsPerson(administrator, passwords.value(administrator));
    ASSERT_EQ(admin->User.Role, TRole::Administrator);
    TUserAccounts accounts(*admin);

    TAccount account;
    account.Login = operatorLogin;
    account.Name = QStringLiteral("Novo Operador");
    account.Role = TRole::Operator;
    // Create returns the new account's id, used by SetPassword below, and gives the account the
    // provisional password.
    account.Id = accounts.Create(account, QStringLiteral("provisoria1"), admin->User);
    {
        // The braces close this person's connection before the account is changed.
        const auto person = AsPerson(operatorLogin, QStringLiteral("provisoria1"));
        EXPECT_EQ(person->User.Role, TRole::Operator);
        EXPECT_TRUE(ServerAccounts::MustChangePassword(*person)) << "the administrator chose it";
    }
    // A password the server takes differently from client to client is refused before it is set.
    EXPECT_THROW(accounts.SetPassword(account.Id, QStringLiteral("senha com espaço"), admin->User), EPolycyteError);

    // A change of role takes effect at the next login, and it can be changed back.
    account.Role = TRole::Administrator;
    accounts.Update(account, admin->User);
    EXPECT_EQ(AsPerson(operatorLogin, QStringLiteral("provisoria1"))->User.Role, TRole::Administrator);
    account.Role = TRole::Operator;
    accounts.Update(account, admin->User);
    EXPECT_EQ(AsPerson(operatorLogin, QStringLiteral("provisoria1"))->User.Role, TRole::Operator);

    // A colon and a single quote are accepted in a password and work at login.
    accounts.SetPassword(account.Id, QStringLiteral("outra:senha'9"), admin->User);
    EXPECT_EQ(AsPerson(operatorLogin, QStringLiteral("outra:senha'9"))->User.Login, operatorLogin);

    account.Active = false;
    // A deactivated account can no longer log in, even with its current password.
    accounts.Update(account, admin->User);
    EXPECT_THROW(AsPerson(operatorLogin, QStringLiteral("outra:senha'9")), EPolycyteError);

    // An operator's own connection cannot manage logins.
    account.Active = true;
    // The account is active again so the operator can log in for the last check.
    accounts.Update(account, admin->User);
    const auto person = AsPerson(operatorLogin, QStringLiteral("outra:senha'9"));
    EXPECT_THROW(TUserAccounts(*person).SetPassword(account.Id, QStringLiteral("minha-senha-1"), person->User),
                 EPolycyteError);
}

TEST_F(RolesTest, RolesOnlyTheResponsibleDoctorsOwnLoginSigns)
{
    const QString administrator = Login("adm"), responsible = Login("dra"), other = Login("drb");
    const auto owner = FDatabase.Connect();
    owner->Execute(QStringLiteral("insert into MEDICO (MED_NOME, MED_CRM) values ('Dra. A', '1')"));
    owner->Execute(QStringLiteral("insert into MEDICO (MED_NOME, MED_CRM) values ('Dr. B', '2')"));
    owner->Execute(QStringLiteral("insert into EXAME (EXM_MEDICO, EXM_DENSIDADE) values (1, 2410)"));
    owner->Commit();
    const auto passwords = Enrol({{administrator, TRole::Administrator, std::nullopt},
                                  {responsible, TRole::Doctor, std::optional<int>(1)},
                                  {other, TRole::Doctor, std::optional<int>(2)}});
    // Runs EXAME_ASSINAR on examination 1 in the name of the account id by, and returns the first
    // column of its result row, or -1 when there is no row.
    const auto sign = [](TDataModule1& module, int by) {
        QSqlQuery query = module.Run(QStringLiteral("execute procedure EXAME_ASSINAR (1, ?, current_timestamp, "
                                                    "'abc', 'laudo.pdf')"),
                                     {by});
        return query.next() ? query.value(0).toInt() : -1;
    };
    const auto otherDoctor = AsPerson(other, passwords.value(other));
    // The other doctor is not the one responsible for examination 1, so the server refuses the
    // signature.
    EXPECT_THROW(sign(*otherDoctor, otherDoctor->User.Id), EPolycyteError);
    otherDoctor->Rollback();
    const auto doctor = AsPerson(responsible, passwords.value(responsible));
    // Even the responsible doctor cannot sign while passing another account's id.
    EXPECT_THROW(sign(*doctor, otherDoctor->User.Id), EPolycyteError) << "in another account's name";
    doctor->Rollback();
    // The first signature returns 1; a second one returns 0 and changes nothing.
    EXPECT_EQ(sign(*doctor, doctor->User.Id), 1);
    EXPECT_EQ(sign(*doctor, doctor->User.Id), 0) << "signed once";
    doctor->Commit();
    owner->Commit(); // a snapshot that sees it
    // EXM_ASSINADOPOR holds the signing doctor's account id.
    EXPECT_EQ(SelectRows(*owner, QStringLiteral("select EXM_ASSINADOPOR from EXAME")),
              QStringList{QString::number(doctor->User.Id)});
}
