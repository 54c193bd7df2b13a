// What the workstation asks of the person at it to open, unlock or hand over a session: an account and its
// password, or the first administrator's password. The program installs the login window; tests install a
// scripted prompt, so no test waits on a window.
#pragma once

#include <QString>
#include <memory>
#include <optional>

struct TCredentials {
    QString Login;
    QString Password;
};

class ILoginPrompt {
public:
    virtual ~ILoginPrompt() = default;
    // Asks for an account and its password. message: why it asks again (a wrong password, a lock), empty the
    // first time. login: the account whose session is locked, which cannot be changed then; empty at a login.
    // No value when the person gives up ("Sair").
    virtual std::optional<TCredentials> AskLogin(const QString& message, const QString& login) = 0;
    // Asks for the password, typed twice, of the administrator the first start creates. No value when the person
    // gives up.
    virtual std::optional<std::pair<QString, QString>> AskNewAdministrator(const QString& message) = 0;
};

ILoginPrompt& LoginPrompt();
// The program's own prompt: the login window (password typed hidden), installed until another is.
std::unique_ptr<ILoginPrompt> WindowLoginPrompt();
// Installs the prompt used from then on and returns the one it replaces.
std::unique_ptr<ILoginPrompt> InstallLoginPrompt(std::unique_ptr<ILoginPrompt> prompt);
