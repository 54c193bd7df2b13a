// The accounts of the people who use the workstation (table USUARIO) and the account changes an administrator
// makes. Where each person logs in to the database server with a login of their own (ServerAccounts), the server
// keeps and checks the passwords and refuses an inactive login, and account changes run on the administrator's
// connection with the server's user administration. Where the program connects with the owner's password, the
// passwords are kept only as libsodium's Argon2id hash with a salt of each account's own, and wrong passwords lock
// the account for a while. Every operation commits at once, on a connection apart from the module's (so a login, a
// failed attempt or an unlock never closes the lists the windows work in), and every login, lockout and account
// change is written to the audit trail in the same transaction.
#pragma once

#include "SessionUser.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class TDataModule1;

struct TAccount {
    int Id = 0;
    QString Login; // kept in lower case
    QString Name;
    TRole Role = TRole::Operator;
    std::optional<int> Doctor; // a doctor's account: the doctor of the register
    bool Active = true;
    int FailedAttempts = 0;
    QDateTime LockedUntil; // UTC; invalid when not locked
};

struct TLoginOutcome {
    enum class TResult { Ok, Refused, Locked };
    TResult Result = TResult::Refused;
    TSessionUser User; // with Ok
    QString Message;   // why not, in the operator's words; names the time a lock ends
    // What the administrator should know of the audit trail: this attempt could not be recorded in it (full or
    // damaged), or, at an administrator's login, what TAuditTrail::Alert found. Empty when nothing.
    QString TrailProblem;
    bool Ok() const { return Result == TResult::Ok; }
};

class TUserAccounts {
public:
    // Wrong passwords in a row that lock an account, and for how long.
    static constexpr int kMaxAttempts = 5;
    static constexpr int kLockMinutes = 15;
    // The fewest characters of a password.
    static constexpr int kMinPasswordLength = 8;

    // Works on the module's second connection (TDataModule1::RunApart), each operation committed at once.
    explicit TUserAccounts(TDataModule1& module);

    // The Argon2id string of a password (libsodium's interactive cost: about 0.1 s and 64 MiB), and its check.
    static QString HashPassword(const QString& password);
    static bool CheckPassword(const QString& hash, const QString& password);
    // Why a new password is not accepted (too short, only spaces, different from its confirmation); empty when
    // it is.
    static QString PasswordProblem(const QString& password, const QString& confirmation);

    // True when the database has an active administrator; without one the program asks for the first.
    bool HasAdministrator();
    // Checks the password of an active account and counts wrong ones; kMaxAttempts in a row lock it for
    // kLockMinutes. An unknown login and a wrong password get the same answer, in the same time. now: the
    // moment of the attempt (invalid: the clock). Attempts made at once on the same account are each counted.
    // A trail that does not take the attempt's row does not stop the login (see TLoginOutcome::TrailProblem).
    // Throws EDatabaseError when the database cannot be reached, EPolycyteError when other attempts kept the
    // account's row busy for too long.
    TLoginOutcome Login(const QString& login, const QString& password, QDateTime now = {});

    // At a login to the database server (ServerAccounts::Connect), which checked the password: records it in the
    // audit trail and, for an administrator, returns what the administrator should know of the trail (empty when
    // nothing).
    QString LoggedIn(const TSessionUser& user);

    QList<TAccount> List();
    // Creates an account; throws EPolycyteError for a login already used or malformed (letters, digits, ".",
    // "-" and "_", up to 30), an empty name, a doctor's account without its doctor, or a weak password. Returns
    // its id. by: who creates it, for the trail.
    int Create(const TAccount& account, const QString& password, const TSessionUser& by);
    // Changes name, role, doctor and whether it is active; the last active administrator cannot stop being one.
    void Update(const TAccount& account, const TSessionUser& by);
    // Sets a new password and lifts a lock.
    void SetPassword(int id, const QString& password, const TSessionUser& by);
    void Unlock(int id, const TSessionUser& by);

private:
    // Where each person logs in to the server: the server checks the password, and an account is locked by making
    // its login inactive.
    TLoginOutcome LoginOnServer(const QString& login, const QString& password);
    // Runs an account change: on the second connection or, where each person logs in to the server, on the
    // administrator's connection with the server's user administration, which alone may change logins.
    void Change(const std::function<void(TDataModule1&)>& work);

    TDataModule1& FModule;
};
