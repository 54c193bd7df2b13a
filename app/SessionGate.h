// Who may use the workstation: at start-up the login (and, on a database without accounts, the creation of its
// first administrator), the unlocking of a session locked for idleness by the same account, and the hand-over to
// another account ("Trocar usuário"). The session's user is set on the data module, which every window and the
// access layer ask.
#pragma once

#include "UBIniSettings.h"

#include <QObject>
#include <optional>
#include <utility>
#include <QTimer>

class TDataModule1;

class TSessionGate {
public:
    explicit TSessionGate(TDataModule1& module);
    // Where each person logs in to the database server with a login of their own (ServerAccounts): the login
    // connects the module to this database as that person, after closing any connection it had.
    void ConnectsTo(const QString& path, const TDatabaseConnection& connection);

    // Asks until an account logs in; false when the person gives up (the program then ends). With no active
    // administrator in the database, first asks for the password of the account "admin" and creates it.
    bool LogIn();
    // Asks the session's own account for its password until it is given; the open windows stay as they are. A
    // password that cannot be checked (the database is out of reach) is said in the next prompt. False when the
    // person gives up.
    bool Unlock();

    // The login of the first administrator.
    static QString FirstAdministratorLogin() { return QStringLiteral("admin"); }

private:
    bool LogInOnServer();
    // Asks the person just connected for a password of their own until the server takes one; false when they
    // give up.
    bool ChooseOwnPassword();
    // Tells the administrator what is wrong with the audit trail, if anything.
    void AlertAdministrator(const QString& trailProblem) const;

    TDataModule1& FModule;
    std::optional<std::pair<QString, TDatabaseConnection>> FServer;
};

// Tells when nobody has touched the keyboard or the mouse of any window of the program for a while.
class TIdleWatch : public QObject {
    Q_OBJECT

public:
    // Watches the whole application from creation; Idle is emitted once per idle spell.
    TIdleWatch(int idleMilliseconds, QObject* parent = nullptr);
    // Stops and starts watching (while a lock is shown, for one).
    void Pause();
    void Resume();
    // A new idle time, in effect at once: counted from now unless paused (then from the resume).
    void SetIdleMilliseconds(int idleMilliseconds);
    int IdleMilliseconds() const { return FTimer.interval(); }

signals:
    void Idle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTimer FTimer;
    bool FPaused = false;
};
