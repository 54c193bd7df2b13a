// How a command-line tool logs in to the database. Settings that carry the password (a workstation set up with
// one login for everyone) are used as they are, with every right. Settings without one mean each person has a
// server login of their own: the tool runs as the person starting it, their login from ISC_USER and password from
// ISC_PASSWORD, as Firebird's own tools take them, or asked on the terminal, and gets that person's rights. Never
// from the command line, which every user of the machine can read.
#pragma once

#include "UBIniSettings.h"

#include <QString>
#include <functional>
#include <optional>

class TDataModule1;

namespace ToolLogin {

// Asks the person at the terminal; hidden for a password. No value when there is nobody to ask.
using TAsk = std::function<std::optional<QString>(const QString& prompt, bool hidden)>;

// The connection a tool uses, and whether it is a person's own login.
struct TToolConnection {
    TDatabaseConnection Connection;
    bool PerPerson = false;
};

// The settings' connection with the person's login and password in it when the settings carry no password.
// ISC_PASSWORD is removed from the environment once read, so nothing the tool starts inherits it. Throws
// EPolycyteError when the login or the password is neither in the environment nor answered.
TToolConnection FromSettings(const TDatabaseConnection& settings, const TAsk& ask);
// The same, asking on the terminal the tool was started from.
TToolConnection FromSettings(const TDatabaseConnection& settings);

// Connects module to path and starts its transaction. A person's login gets the rights of its role (the module's
// user becomes its account); the settings' login keeps every right. Throws EDatabaseError.
void Connect(TDataModule1& module, const QString& path, const TToolConnection& connection);

} // namespace ToolLogin
