// A short transaction on a connection of its own, opened like a module's (TDataModule1::ConnectLike) and with its
// session's user: for changes that must be committed at once, with their audit row, without committing (and so
// closing the open lists of) the module the windows work in. Left without Commit, it is undone.
#pragma once

#include "UfrmDataModule.h"

#include <QSqlQuery>
#include <QVariantList>
#include <optional>

struct TAuditEntry;

class TOwnTransaction {
public:
    // Throws EDatabaseError when the database cannot be reached.
    explicit TOwnTransaction(const TDataModule1& module);
    ~TOwnTransaction();
    TOwnTransaction(const TOwnTransaction&) = delete;
    TOwnTransaction& operator=(const TOwnTransaction&) = delete;

    TDataModule1& Module() { return FModule; }
    // Runs one statement with positional values; throws EDatabaseError with the engine's message.
    QSqlQuery Run(const QString& statement, const QVariantList& values = {});
    // Appends the entry to the audit trail in this transaction: the last step before Commit.
    void Audit(const TAuditEntry& entry);
    void Commit();

private:
    TDataModule1 FModule;
    bool FCommitted = false;
};
