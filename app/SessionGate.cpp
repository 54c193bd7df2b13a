/*
 * Runs the login, unlock and server-login loops, and sets the session's user on the data module.
 * Each loop asks through LoginPrompt until an account is accepted or the person gives up. With no
 * server set by ConnectsTo, accounts live in the local database, which may first need its
 * administrator created; with one, each person connects to the server under their own login.
 * Errors while checking a password become the next prompt's message instead of leaving the loop.
 * TIdleWatch restarts a single-shot timer on each input event the application receives and emits
 * Idle when the timer runs out.
 */
#include "SessionGate.h"

#include "Dialogs.h"
#include "LoginPrompt.h"
#include "PolycyteError.h"
#include "ServerAccounts.h"
#include "UfrmDataModule.h"
#include "UserAccounts.h"

#include <QCoreApplication>
#include <QEvent>

TSessionGate::TSessionGate(TDataModule1& module) : FModule(module) {}

void TSessionGate::ConnectsTo(const QString& path, const TDatabaseConnection& connection)
{
    // emplace replaces any earlier server. Once one is set, LogIn takes the server path.
    FServer.emplace(path, connection);
}

bool TSessionGate::LogIn()
{
    if (FServer)
        return LogInOnServer();
    TUserAccounts accounts(FModule);
    if (!accounts.HasAdministrator()) {
        QString message = QStringLiteral("Este banco de dados ainda não tem contas. Crie a senha do administrador "
                                         "(usuário \"%1\"): ele cadastra as contas de operadores e médicos.")
                              .arg(FirstAdministratorLogin());
        // A problem from PasswordProblem becomes the message of the next ask. Giving up here ends
        // LogIn before any account exists.
        for (;;) {
            const auto answer = LoginPrompt().AskNewAdministrator(message);
            if (!answer)
                return false;
            if (const QString problem = TUserAccounts::PasswordProblem(answer->first, answer->second);
                !problem.isEmpty()) {
                message = problem;
                continue;
            }
            TAccount admin;
            admin.Login = FirstAdministratorLogin();
            admin.Name = QStringLiteral("Administrador");
            admin.Role = TRole::Administrator;
            // The account is created with WithoutLogin as the session user, since nobody is logged
            // in yet. An exception from Create is not caught here and leaves LogIn.
            accounts.Create(admin, answer->first, TSessionUser::WithoutLogin());
            break;
        }
    }
    QString message;
    for (;;) {
        // The login is always empty here, so the account field stays editable.
        const auto credentials = LoginPrompt().AskLogin(message, {});
        if (!credentials)
            return false;
        TLoginOutcome outcome;
        try {
            outcome = accounts.Login(credentials->Login, credentials->Password);
        } catch (const std::exception& error) {
            // Said in the next prompt, as a wrong password is: the person may try again or give up.
            message = QStringLiteral("A senha não pôde ser conferida:\n\n%1").arg(ErrorText(error));
            continue;
        }
        // On success the module's user is set before the trail problem is shown, since
        // AlertAdministrator asks that user's role.
        if (outcome.Ok()) {
            FModule.User = outcome.User;
            AlertAdministrator(outcome.TrailProblem);
            return true;
        }
        // A refused login's own message, such as a wrong password, is shown in the next prompt.
        message = outcome.Message;
    }
}

bool TSessionGate::LogInOnServer()
{
    QString message;
    for (;;) {
        const auto credentials = LoginPrompt().AskLogin(message, {});
        if (!credentials)
            return false;
        // Each try takes a copy of the stored connection with this person's trimmed login and
        // untrimmed password, so the stored connection keeps no credentials.
        TDatabaseConnection connection = FServer->second;
        connection.user = credentials->Login.trimmed();
        connection.password = credentials->Password;
        try {
            // Any earlier connection, from a previous try or session, is closed first.
            if (FModule.Connected())
                FModule.Disconnect();
            const TSessionUser user = ServerAccounts::Connect(FModule, FServer->first, connection);
            FModule.StartTransaction();
            // The new password is the person's own act, in their name in the trail.
            FModule.User = user;
            // When the server demands a new password and the person gives up, the session is
            // emptied and disconnected and LogIn returns false, so the program does not run on the
            // issued password.
            if (ServerAccounts::MustChangePassword(FModule) && !ChooseOwnPassword()) {
                FModule.User = TSessionUser::Nobody();
                FModule.Disconnect();
                return false;
            }
            // LoggedIn's answer is the trail problem, if any, shown to an administrator only.
            AlertAdministrator(TUserAccounts(FModule).LoggedIn(user));
            return true;
        } catch (const std::exception& error) {
            // Said in the next prompt, as a wrong password is: the person may try again or give up.
            FModule.User = TSessionUser::Nobody();
            if (FModule.Connected())
                FModule.Disconnect();
            message = ErrorText(error);
        }
    }
}

bool TSessionGate::ChooseOwnPassword()
{
    QString message = QStringLiteral("Escolha a sua senha: a que você recebeu serve só para este primeiro acesso.");
    for (;;) {
        const auto answer = LoginPrompt().AskNewAdministrator(message);
        if (!answer)
            return false;
        // The local rule, which takes both typed texts, is checked first, then the server's. The
        // first problem found, or a failed change, becomes the next message.
        QString problem = TUserAccounts::PasswordProblem(answer->first, answer->second);
        if (problem.isEmpty())
            problem = ServerAccounts::PasswordProblem(answer->first);
        if (problem.isEmpty()) {
            try {
                ServerAccounts::ChangeOwnPassword(FModule, answer->first);
                return true;
            } catch (const std::exception& error) {
                problem = QStringLiteral("A senha não pôde ser trocada:\n\n%1").arg(ErrorText(error));
            }
        }
        message = problem;
    }
}

void TSessionGate::AlertAdministrator(const QString& trailProblem) const
{
    // The administrator is the one who can look into a trail in trouble; the others just work on.
    if (FModule.User.Role == TRole::Administrator && !trailProblem.isEmpty())
        Dialogs().Warning(QStringLiteral("AVISO"), trailProblem);
}

bool TSessionGate::Unlock()
{
    TUserAccounts accounts(FModule);
    QString message = QStringLiteral("A sessão foi bloqueada por falta de uso. Digite a senha de %1 para continuar "
                                     "de onde parou.")
                          .arg(FModule.User.Name);
    for (;;) {
        // The account is fixed to the session's login. A success with a different Id counts as a
        // failure and is asked again, and FModule.User is never changed here.
        const auto credentials = LoginPrompt().AskLogin(message, FModule.User.Login);
        if (!credentials)
            return false;
        try {
            const TLoginOutcome outcome = accounts.Login(FModule.User.Login, credentials->Password);
            if (outcome.Ok() && outcome.User.Id == FModule.User.Id)
                return true;
            message = outcome.Message;
        } catch (const std::exception& error) {
            // The password could not be checked (the database is out of reach): said, and asked again, so the
            // session neither opens unchecked nor stays covered for good.
            message = QStringLiteral("A senha não pôde ser conferida:\n\n%1").arg(ErrorText(error));
        }
    }
}

TIdleWatch::TIdleWatch(int idleMilliseconds, QObject* parent) : QObject(parent)
{
    // Single-shot, so there is one Idle per spell: only input, Resume or SetIdleMilliseconds start
    // the timer again. The filter sits on the application instance, so input to any object of the
    // program restarts it, and that instance must exist before this one is built.
    FTimer.setSingleShot(true);
    FTimer.setInterval(idleMilliseconds);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        // The paused check backs up the stop in Pause, in case a timeout is already on its way.
        if (!FPaused)
            emit Idle();
    });
    QCoreApplication::instance()->installEventFilter(this);
    FTimer.start();
}

void TIdleWatch::Pause()
{
    // The flag keeps input events from restarting the stopped timer until Resume.
    FPaused = true;
    FTimer.stop();
}

void TIdleWatch::Resume()
{
    FPaused = false;
    FTimer.start();
}

void TIdleWatch::SetIdleMilliseconds(int idleMilliseconds)
{
    FTimer.setInterval(idleMilliseconds);
    // While paused, only the interval is stored, and Resume then counts it from the restart.
    if (!FPaused)
        FTimer.start();
}

bool TIdleWatch::eventFilter(QObject* watched, QEvent* event)
{
    // Only these input types count; other events, such as paints or timers, pass by without
    // touching the timer.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        if (!FPaused)
            FTimer.start();
        break;
    default:
        break;
    }
    // The base filter returns false, so each event still reaches its target.
    return QObject::eventFilter(watched, event);
}
