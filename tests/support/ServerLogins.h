// Logins of the database server that a test makes for the accounts of its database and drops afterwards. Only the
// server's administrator makes logins, and its password is root's alone: without it, Available() is false and the
// test is skipped.
#pragma once

#include "SessionUser.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <tuple>

class TDataModule1;
class TTestDatabase;

class TServerLogins {
public:
    explicit TServerLogins(const TTestDatabase& database);
    // Drops every login made through this object.
    ~TServerLogins();
    TServerLogins(const TServerLogins&) = delete;
    TServerLogins& operator=(const TServerLogins&) = delete;

    // Whether logins can be made here (run as root, database reached through the server); why not, when not.
    bool Available() const { return FWhyNot.isEmpty(); }
    const QString& WhyNot() const { return FWhyNot; }

    // An account's login unique on the server ("who-<random>"), whose server login is dropped at the end.
    QString Login(const char* who);
    // The test database, connected as the server's administrator.
    std::unique_ptr<TDataModule1> AsServerAdministrator() const;
    // Adds the accounts (login, role, doctor) the way a database before server logins had them, then gives them
    // their server logins as the installation does. Returns the one-time password of each.
    QMap<QString, QString> Enrol(const QList<std::tuple<QString, TRole, std::optional<int>>>& accounts) const;
    // The test database, connected as the person with that login.
    std::unique_ptr<TDataModule1> AsPerson(const QString& login, const QString& password) const;

private:
    const TTestDatabase& FDatabase;
    QString FPassword;
    QString FWhyNot;
    QString FSuffix;
    QStringList FMade;
};
