// The file where polycyte-dbtool enrol-accounts keeps the one-time passwords of the server logins it made, for the
// person who hands them out: readable by its owner only, one "login senha data" line each, added at the end.
#pragma once

#include "ServerAccounts.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace OneTimePasswords {

// The file opened for adding, made owner-only (rw-------) whether new or old, before any login is made, so that no
// password is made with nowhere to keep it.
class TFile {
public:
    // Makes the folder when missing. Throws EPolycyteError when the file cannot be opened, is a link or belongs to
    // another user.
    explicit TFile(const QString& path);
    ~TFile();
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    // Adds one line per login, dated when, and writes them to the disk. Throws EPolycyteError.
    void Append(const QList<ServerAccounts::TEnrolled>& lines, const QDateTime& when);
    const QString& Path() const { return FPath; }

private:
    QString FPath;
    int FDescriptor = -1;
};

} // namespace OneTimePasswords
