// Accounts that are logins of the database server. Where the settings carry no password, each person who uses the
// workstation logs in to the server with a login of their own (named as the account, in upper case) that holds one
// database role, POLYCYTE_OPERADOR, POLYCYTE_MEDICO or POLYCYTE_ADMINISTRADOR: the server then checks the password
// and refuses what the role may not do, whatever program the person uses. The program's administrators also hold
// the server's user administration (RDB$ADMIN), with which they create and change the others' logins.
#pragma once

#include "SessionUser.h"

#include <QList>
#include <QString>
#include <functional>

class TDataModule1;
struct TDatabaseConnection;

namespace ServerAccounts {

// The database role of each role of the program.
QString DatabaseRole(TRole role);
// The server login of an account: its name in upper case, as the server keeps it.
QString ServerUser(const QString& login);

// True when the connection carries no password: each person logs in to the server with a login of their own.
bool PerPerson(const TDatabaseConnection& connection);

// Why a password cannot be a server login's: only printable characters without accents, which every client sends
// the same way. Empty when it can.
QString PasswordProblem(const QString& password);

// Connects module to path as connection.user with connection.password. A login holding one of the program's roles
// is connected with the highest of them and the returned user is its account; the module then knows the server
// enforces the roles (TDataModule1::PersonalLogins). The database's owner and the server's administrator get every
// right (TSessionUser::WithoutLogin()). Throws EPolycyteError for a wrong password or an account that is not active
// (in the operator's words), a login with no account in this database, and EDatabaseError when the server cannot be
// reached.
TSessionUser Connect(TDataModule1& module, const QString& path, const TDatabaseConnection& connection);

// Whether the password of a person's login is right, checked by the server on a connection of its own that is
// closed at once. Throws EDatabaseError when the server cannot be reached.
bool CheckPassword(const TDataModule1& module, const QString& login, const QString& password);

// True when the connected person's account asks for a new password (made by an administrator, or moved to the
// server with a one-time password).
bool MustChangePassword(TDataModule1& module);
// Sets the connected person's own password on the server and stops the account asking for one. Throws
// EPolycyteError for a password the server cannot take.
void ChangeOwnPassword(TDataModule1& module, const QString& password);

// Runs work on a connection of the module's person with the server's user administration (RDB$ADMIN), in a
// transaction of its own that is committed after it; the connection is closed afterwards. Throws EPolycyteError
// when the person does not hold it.
void RunAsUserAdministrator(const TDataModule1& module, const std::function<void(TDataModule1&)>& work);

// The changes to a person's server login, made on a connection with the server's user administration: the login
// with its password and role (an administrator's with the user administration too), a new role, whether it may log
// in, a new password.
void CreateLogin(TDataModule1& module, const QString& login, const QString& password, TRole role);
void ChangeRole(TDataModule1& module, const QString& login, TRole from, TRole to);
void SetActive(TDataModule1& module, const QString& login, bool active);
void SetPassword(TDataModule1& module, const QString& login, const QString& password);

struct TEnrolled {
    QString Login;
    QString Password; // one-time: the person chooses their own at the first login
};
// Run by the server's administrator (SYSDBA) on a database of the current form: gives every account without a
// server login one, with a one-time password and the account's role, and creates the administrator account "admin"
// when the database has no active administrator. Returns the one-time passwords made; commits.
QList<TEnrolled> EnrolAccounts(TDataModule1& module);

} // namespace ServerAccounts
