// Who may use the workstation: at start-up the login (and, on a database without accounts, the creation of its
// first administrator), the unlocking of a session locked for idleness by the same account, and the hand-over to
// another account ("Trocar usuário"). The session's user is set on the data module, which every window and the
// access layer ask.
#pragma once

#include <QObject>
#include <QTimer>

class TDataModule1;

class TSessionGate {
public:
    explicit TSessionGate(TDataModule1& module);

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
    TDataModule1& FModule;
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
