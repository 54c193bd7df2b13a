/*
 * Turns the program's accounts into database server logins and connects people through them.
 * Connect makes a first connection to learn which program roles the login holds, reconnects with
 * the highest of them, then reads the matching USUARIO row. The login changes (CreateLogin,
 * ChangeRole, SetActive, SetPassword) run on a connection allowed to administer users. That can be
 * the module RunAsUserAdministrator hands to its work, or the server administrator's connection in
 * EnrolAccounts. EnrolAccounts makes each USUARIO row without a login in SEC$USERS into one, with
 * a one-time password, and audits it. Names and passwords enter statement text through Identifier
 * and Literal, after RequireLoginForm and RequirePasswordForm.
 */
#include "ServerAccounts.h"

#include "AuditTrail.h"
#include "PolycyteError.h"
#include "SchemaUpgrade.h"
#include "SqlError.h"
#include "UBIniSettings.h"
#include "UfrmDataModule.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>

namespace ServerAccounts {

namespace {

// Ordered as TRole's values, lowest first. DatabaseRole indexes this array by the enum's number
// and HighestRole compares positions in it, so reordering it breaks both.
const char* const kRoles[] = {"POLYCYTE_OPERADOR", "POLYCYTE_MEDICO", "POLYCYTE_ADMINISTRADOR"};
// Requested as the connection's role in RunAsUserAdministrator, and granted to administrators'
// logins alongside their program role.
const char* const kUserAdministration = "RDB$ADMIN";
// How the engine says a login or its password is wrong (isc_login), and an inactive login.
const char* const kWrongLoginCode = "335544472";

// A name or a password inside a statement of the server's user administration, which takes no parameters.
QString Identifier(const QString& login) { return QLatin1Char('"') + ServerUser(login) + QLatin1Char('"'); }
// Quotes text as an SQL string literal by doubling each single quote. For example, it's becomes
// 'it''s'.
QString Literal(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// The logins are made of the characters an account's login may have; anything else never reaches a statement.
void RequireLoginForm(const QString& login)
{
    // Allows lower-case ASCII letters, digits, dot, underscore and hyphen, 1 to 30 characters. The
    // anchors make the whole login match, so "ana souza" or an empty login is refused. Since
    // nothing else passes, Identifier can quote the upper-cased login without escaping anything.
    static const QRegularExpression form(QStringLiteral("^[a-z0-9._-]{1,30}$"));
    if (!form.match(login).hasMatch())
        throw EPolycyteError(QStringLiteral("O usuário \"%1\" não pode ser um login do servidor.").arg(login));
}

// Throws PasswordProblem's own message, so the operator sees the same words wherever a password is
// set.
void RequirePasswordForm(const QString& password)
{
    if (const QString problem = PasswordProblem(password); !problem.isEmpty())
        throw EPolycyteError(problem);
}

// The highest of the program's roles the connected login holds; empty when none.
QString HighestRole(TDataModule1& module)
{
    // Lists the role names granted to the connected user. trim removes the padding the system
    // table keeps in names before they are compared with kRoles.
    QSqlQuery query = module.Run(QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$USER_PRIVILEGES "
                                                "where RDB$USER = current_user and RDB$PRIVILEGE = 'M' "
                                                "and RDB$USER_TYPE = 8"));
    // Keeps the highest position found in kRoles and ignores other roles. A login granted
    // POLYCYTE_OPERADOR and POLYCYTE_MEDICO ends at 1, which is POLYCYTE_MEDICO.
    int highest = -1;
    while (query.next()) {
        for (int k = 0; k < 3; ++k)
            if (query.value(0).toString() == QLatin1String(kRoles[k]))
                highest = std::max(highest, k);
    }
    return highest < 0 ? QString() : QLatin1String(kRoles[highest]);
}

// True for SYSDBA or for the owner of the DB_INFO table. RDB$DATABASE has a single row, so the
// query gives one row when either condition holds.
bool IsOwnerOrServerAdministrator(TDataModule1& module)
{
    QSqlQuery query = module.Run(QStringLiteral("select 1 from RDB$DATABASE where current_user = 'SYSDBA' or "
                                                "current_user = (select trim(RDB$OWNER_NAME) from RDB$RELATIONS "
                                                "where RDB$RELATION_NAME = 'DB_INFO')"));
    return query.next();
}

// Makes 14 characters, each drawn from the system's random generator out of the 56 in alphabet.
// bounded keeps every index below alphabet.size().
QString OneTimePassword()
{
    // No letters or digits that are read one for another.
    static const QString alphabet = QStringLiteral("abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    QString password;
    for (int k = 0; k < 14; ++k)
        password += alphabet.at(static_cast<int>(QRandomGenerator::system()->bounded(alphabet.size())));
    return password;
}

// Appends one trail entry about USUARIO row account, naming by as who acted. detail is stored as
// compact JSON, such as {"USU_LOGIN":"admin","USU_PERFIL":2}.
void Audit(TDataModule1& module, const QString& action, const QString& by, int account, const QJsonObject& detail)
{
    TAuditEntry entry;
    entry.User = by;
    entry.Action = action;
    entry.Table = QStringLiteral("USUARIO");
    entry.Row = account;
    entry.Detail = QString::fromUtf8(QJsonDocument(detail).toJson(QJsonDocument::Compact));
    TAuditTrail(module).Append(entry);
}

// Copies only the user name and password of the module's open connection, so the second connection
// is the same person. Every other field of TDatabaseConnection keeps its default.
TDatabaseConnection SameDatabase(const TDataModule1& module)
{
    TDatabaseConnection connection;
    connection.user = module.Database().userName();
    connection.password = module.Database().password();
    return connection;
}

} // namespace

// Relies on TRole's values 0 to 2 following kRoles's order.
QString DatabaseRole(TRole role) { return QLatin1String(kRoles[static_cast<int>(role)]); }

// For example, " ana.souza " becomes "ANA.SOUZA". Lookups compare this value with current_user and
// SEC$USER_NAME.
QString ServerUser(const QString& login) { return login.trimmed().toUpper(); }

bool PerPerson(const TDatabaseConnection& connection) { return connection.password.isEmpty(); }

// Accepts only characters from 0x21 to 0x7e, which is printable ASCII without the space. An
// accented letter or a space gives the message; an empty password yields no problem here.
QString PasswordProblem(const QString& password)
{
    for (const QChar c : password)
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            return QStringLiteral("A senha pode ter letras sem acento, números e sinais, sem espaços.");
    return {};
}

// Uses two connections because the role is fixed at connection. The first, without a role, learns
// which program roles the login holds; the second uses the highest of them. PersonalLogins stays
// false until the account row has been checked, so a refused login never leaves it set.
TSessionUser Connect(TDataModule1& module, const QString& path, const TDatabaseConnection& given)
{
    TDatabaseConnection connection = given;
    connection.user = ServerUser(connection.user);
    connection.role.clear();
    module.PersonalLogins = false;
    try {
        module.ConnectDatabase(path, connection);
    } catch (const EDatabaseError& error) {
        // Only this server message is turned into the operator's words. Any other failure, such as
        // an unreachable server, passes on unchanged.
        if (error.Message().contains(QLatin1String("user name and password are not defined")))
            throw EPolycyteError(QStringLiteral("Usuário ou senha incorretos, ou conta inativa."));
        throw;
    }
    const QString role = HighestRole(module);
    if (role.isEmpty()) {
        // The owner or SYSDBA without a program role stays connected with no role, as the
        // workstation without logins, and PersonalLogins remains false.
        if (IsOwnerOrServerAdministrator(module))
            return TSessionUser::WithoutLogin();
        module.Disconnect();
        throw EPolycyteError(QStringLiteral("O login \"%1\" do servidor não tem conta neste banco de dados.")
                                 .arg(connection.user));
    }
    module.Disconnect();
    connection.role = role;
    module.ConnectDatabase(path, connection);
    // current_user is the upper-case server login, so the account's login is upper-cased to match
    // it.
    QSqlQuery query = module.Run(QStringLiteral("select USU_ID, USU_LOGIN, USU_NOME, USU_MEDICO, USU_ATIVO "
                                                "from USUARIO where upper(USU_LOGIN) = current_user"));
    // A missing row and USU_ATIVO 0 both end the connection and throw, whatever role the server
    // granted.
    if (!query.next() || query.value(4).toInt() == 0) {
        query.finish();
        module.Disconnect();
        throw EPolycyteError(QStringLiteral("A conta \"%1\" não existe ou não está ativa neste banco de dados.")
                                 .arg(connection.user.toLower()));
    }
    TSessionUser user;
    user.Id = query.value(0).toInt();
    user.Login = query.value(1).toString().trimmed();
    user.Name = query.value(2).toString().trimmed();
    // What the server grants decides, not what the row says.
    for (int k = 0; k < 3; ++k)
        if (role == QLatin1String(kRoles[k]))
            user.Role = static_cast<TRole>(k);
    // A null USU_MEDICO leaves Doctor empty.
    if (!query.value(3).isNull())
        user.Doctor = query.value(3).toInt();
    query.finish();
    // Set last, once both the connection with the role and the active account are in place.
    module.PersonalLogins = true;
    return user;
}

// Connects on a module of its own, so the session's connection and transaction are untouched. Only
// the server's refusal of the login gives false; any other error is thrown on.
bool CheckPassword(const TDataModule1& module, const QString& login, const QString& password)
{
    TDataModule1 check;
    TDatabaseConnection connection;
    connection.user = ServerUser(login);
    connection.password = password;
    try {
        check.ConnectDatabase(module.Database().databaseName(), connection);
    } catch (const EDatabaseError& error) {
        if (error.Message().contains(QLatin1String("user name and password are not defined")))
            return false;
        throw;
    }
    return true;
}

// Reads the flag on the module RunApart gives the lambda. It stays false when no USUARIO row
// matches the login.
bool MustChangePassword(TDataModule1& module)
{
    bool must = false;
    module.RunApart([&](TDataModule1& own) {
        QSqlQuery query = own.Run(QStringLiteral("select USU_TROCARSENHA from USUARIO "
                                                 "where upper(USU_LOGIN) = current_user"));
        must = query.next() && query.value(0).toInt() != 0;
    });
    return must;
}

// The form is checked before anything reaches the server. Through RunApart, the password is
// changed, the procedure that clears the account's flag runs, and the trail records it. The
// entry's Row is the session's account from module.User. PasswordChanged follows only when none of
// these threw.
void ChangeOwnPassword(TDataModule1& module, const QString& password)
{
    RequirePasswordForm(password);
    module.RunApart([&](TDataModule1& own) {
        own.ExecuteText(QStringLiteral("alter current user set password %1").arg(Literal(password)));
        own.Run(QStringLiteral("execute procedure USUARIO_SENHA_TROCADA"));
        TAuditEntry entry;
        entry.Action = QStringLiteral("senha");
        entry.Table = QStringLiteral("USUARIO");
        entry.Row = module.User.Id;
        TAuditTrail(own).Append(entry);
    });
    module.PasswordChanged(password);
}

// The connection asks for RDB$ADMIN, then reads current_role to see whether the server actually
// gave it. User is copied so the work and its audit entries act as the session's person. When the
// work throws, the connection is disconnected and the exception passes on; otherwise the work is
// committed.
void RunAsUserAdministrator(const TDataModule1& module, const std::function<void(TDataModule1&)>& work)
{
    TDataModule1 administrator;
    TDatabaseConnection connection = SameDatabase(module);
    connection.role = QLatin1String(kUserAdministration);
    administrator.ConnectDatabase(module.Database().databaseName(), connection);
    administrator.User = module.User;
    QSqlQuery role = administrator.Run(QStringLiteral("select trim(current_role) from RDB$DATABASE"));
    if (!role.next() || role.value(0).toString() != QLatin1String(kUserAdministration))
        throw EPolycyteError(QStringLiteral("Somente um administrador com a administração de usuários do servidor de "
                                            "banco de dados (RDB$ADMIN) pode mudar as contas."));
    role.finish();
    administrator.StartTransaction();
    try {
        work(administrator);
        administrator.Commit();
    } catch (...) {
        administrator.Disconnect();
        throw;
    }
}

// Refuses a name the server already has a login for, so an existing login is never taken over. An
// administrator's login gets the server's admin role at creation and also RDB$ADMIN, besides its
// program role. For example, login ana.souza becomes the server user "ANA.SOUZA".
void CreateLogin(TDataModule1& module, const QString& login, const QString& password, TRole role)
{
    RequireLoginForm(login);
    RequirePasswordForm(password);
    QSqlQuery exists =
        module.Run(QStringLiteral("select 1 from SEC$USERS where SEC$USER_NAME = ?"), {ServerUser(login)});
    if (exists.next())
        throw EPolycyteError(QStringLiteral("O servidor de banco de dados já tem um login \"%1\": escolha outro nome "
                                            "de usuário.")
                                 .arg(ServerUser(login)));
    exists.finish();
    module.ExecuteText(QStringLiteral("create user %1 password %2%3")
                       .arg(Identifier(login), Literal(password),
                            role == TRole::Administrator ? QStringLiteral(" grant admin role") : QString()));
    module.ExecuteText(QStringLiteral("grant %1 to user %2").arg(DatabaseRole(role), Identifier(login)));
    if (role == TRole::Administrator)
        module.ExecuteText(QStringLiteral("grant RDB$ADMIN to user %1").arg(Identifier(login)));
}

void ChangeRole(TDataModule1& module, const QString& login, TRole from, TRole to)
{
    RequireLoginForm(login);
    // When the roles are the same, nothing is revoked or granted.
    if (from == to)
        return;
    module.ExecuteText(QStringLiteral("revoke %1 from user %2").arg(DatabaseRole(from), Identifier(login)));
    module.ExecuteText(QStringLiteral("grant %1 to user %2").arg(DatabaseRole(to), Identifier(login)));
    // Leaving the administrator role also takes back RDB$ADMIN and the admin role. Entering it
    // grants both, as CreateLogin does.
    if (from == TRole::Administrator) {
        module.ExecuteText(QStringLiteral("revoke RDB$ADMIN from user %1").arg(Identifier(login)));
        module.ExecuteText(QStringLiteral("alter user %1 revoke admin role").arg(Identifier(login)));
    }
    if (to == TRole::Administrator) {
        module.ExecuteText(QStringLiteral("grant RDB$ADMIN to user %1").arg(Identifier(login)));
        module.ExecuteText(QStringLiteral("alter user %1 grant admin role").arg(Identifier(login)));
    }
}

void SetActive(TDataModule1& module, const QString& login, bool active)
{
    RequireLoginForm(login);
    // inactive keeps the login but stops it logging in; active lets it log in again.
    module.ExecuteText(QStringLiteral("alter user %1 %2").arg(Identifier(login), active ? "active" : "inactive"));
}

void SetPassword(TDataModule1& module, const QString& login, const QString& password)
{
    RequireLoginForm(login);
    RequirePasswordForm(password);
    module.ExecuteText(QStringLiteral("alter user %1 password %2").arg(Identifier(login), Literal(password)));
}

// Requires DB_INFO's stamp to be kCurrentVersion, so the columns it writes exist. Rows are read
// into accounts, and the query is finished before any login is made. Only accounts whose
// upper-cased login is missing from SEC$USERS are picked, so running again enrols only new
// accounts. A newly inserted admin has no login yet, so it is enrolled in the same run.
QList<TEnrolled> EnrolAccounts(TDataModule1& module)
{
    const QString by = QStringLiteral("instalação");
    QList<TEnrolled> enrolled;
    // Joins a transaction already open or starts one. The single Commit at the end makes the
    // account rows and audit entries durable together.
    if (!module.InTransaction())
        module.StartTransaction();
    QSqlQuery version = module.Run(QStringLiteral("select DB_VERSION from DB_INFO"));
    if (!version.next() || version.value(0).toString().trimmed() != QLatin1String(SchemaUpgrade::kCurrentVersion))
        throw EPolycyteError(QStringLiteral("O banco de dados precisa estar na versão %1 (polycyte-dbtool upgrade) "
                                            "antes de as contas passarem ao servidor.")
                                 .arg(QLatin1String(SchemaUpgrade::kCurrentVersion)));
    version.finish();
    QSqlQuery administrators =
        module.Run(QStringLiteral("select 1 from USUARIO where USU_PERFIL = 2 and USU_ATIVO = 1"));
    const bool hasAdministrator = administrators.next();
    administrators.finish();
    // Runs only when no active account has USU_PERFIL 2. An existing "admin" that is inactive or
    // not an administrator stops the enrolment instead of being changed.
    if (!hasAdministrator) {
        QSqlQuery taken = module.Run(QStringLiteral("select 1 from USUARIO where USU_LOGIN = 'admin'"));
        if (taken.next())
            throw EPolycyteError(QStringLiteral("O banco de dados não tem administrador ativo, e a conta \"admin\" "
                                                "existe sem sê-lo: ative-a como administrador antes."));
        taken.finish();
        QSqlQuery insert = module.Run(QStringLiteral("insert into USUARIO (USU_LOGIN, USU_NOME, USU_PERFIL, "
                                                     "USU_TROCARSENHA, USU_ATIVO) values ('admin', "
                                                     "'Administrador', 2, 1, 1) returning USU_ID"));
        // Without a returned row, the audit entry names account 0.
        const int id = insert.next() ? insert.value(0).toInt() : 0;
        insert.finish();
        Audit(module, QStringLiteral("criar"), by, id,
              {{QStringLiteral("USU_LOGIN"), QStringLiteral("admin")}, {QStringLiteral("USU_PERFIL"), 2}});
    }
    struct TAccountRow {
        int Id;
        QString Login;
        TRole Role;
        bool Active;
    };
    QList<TAccountRow> accounts;
    QSqlQuery query = module.Run(QStringLiteral("select USU_ID, USU_LOGIN, USU_PERFIL, USU_ATIVO from USUARIO "
                                                "where not exists (select 1 from SEC$USERS "
                                                "where SEC$USER_NAME = upper(USU_LOGIN)) order by USU_ID"));
    // USU_PERFIL is clamped into TRole's range: 5 becomes Administrator and -1 becomes Operator.
    while (query.next())
        accounts.append({query.value(0).toInt(), query.value(1).toString().trimmed(),
                         static_cast<TRole>(std::clamp(query.value(2).toInt(), 0, 2)), query.value(3).toInt() != 0});
    query.finish();
    for (const TAccountRow& account : accounts) {
        const QString password = OneTimePassword();
        CreateLogin(module, account.Login, password, account.Role);
        // An inactive account still gets a login, made inactive at once so it cannot connect.
        if (!account.Active)
            SetActive(module, account.Login, false);
        // The old password's hash has no use any more, and nobody should be able to try it offline.
        module.Run(QStringLiteral("update USUARIO set USU_SENHA = null, USU_TROCARSENHA = 1, USU_TENTATIVAS = 0, "
                                  "USU_BLOQUEADOATE = null where USU_ID = ?"),
                   {account.Id});
        Audit(module, QStringLiteral("login no servidor"), by, account.Id,
              {{QStringLiteral("USU_LOGIN"), account.Login}, {QStringLiteral("login"), ServerUser(account.Login)}});
        // The plain one-time password exists only in the returned list, for the caller to hand
        // out.
        enrolled.append({account.Login, password});
    }
    module.Commit();
    return enrolled;
}

} // namespace ServerAccounts
