// What the workstation asks when it cannot reach its database: the server, the database file and the account to
// open it with. The password is never shown; left blank it stays as it is. The program installs the window; tests
// install a scripted prompt, so no test waits on a window.
#pragma once

#include "UBIniSettings.h"

#include <QString>
#include <memory>
#include <optional>

class IConnectionPrompt {
public:
    virtual ~IConnectionPrompt() = default;
    // Asks, starting from the current connection (its password empty); message: why it asks (the failure, a
    // refused answer). No value when the person leaves it as it is.
    virtual std::optional<TDatabaseConnection> Ask(const TDatabaseConnection& current, const QString& message) = 0;
};

IConnectionPrompt& ConnectionPrompt();
// The program's own prompt: the window "Conexão com o banco de dados", installed until another is.
std::unique_ptr<IConnectionPrompt> WindowConnectionPrompt();
// Installs the prompt used from then on and returns the one it replaces.
std::unique_ptr<IConnectionPrompt> InstallConnectionPrompt(std::unique_ptr<IConnectionPrompt> prompt);

namespace ConnectionSettings {

// Empty when the connection can be written to the settings file; otherwise why not.
QString Refusal(const TDatabaseConnection& connection);
// Writes the [DATABASE] keys host, path and user, and password when one was given (blank keeps the stored one).
// Throws EPolycyteError when the file cannot be written.
void Write(const QString& settingsFile, const TDatabaseConnection& connection);

} // namespace ConnectionSettings
