/*
 * Runs statements on a second connection opened like the given module, inside a transaction that
 * is committed only through Commit. Audit appends the audit row in that same transaction.
 */
#include "OwnTransaction.h"

#include "AuditTrail.h"
#include "SqlError.h"

#include <QSqlError>

TOwnTransaction::TOwnTransaction(const TDataModule1& module)
{
    FModule.ConnectLike(module);
    FModule.StartTransaction();
}

TOwnTransaction::~TOwnTransaction()
{
    // The module commits what is left when it goes; work not committed here is undone instead.
    if (!FCommitted) {
        try {
            // Exceptions are swallowed because a destructor may run while another exception is
            // unwinding.
            FModule.Disconnect();
        } catch (...) {
        }
    }
}

QSqlQuery TOwnTransaction::Run(const QString& statement, const QVariantList& values)
{
    QSqlQuery query(FModule.Database());
    if (!query.prepare(statement))
        ThrowDatabaseError(query.lastError());
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        ThrowDatabaseError(query.lastError());
    return query;
}

void TOwnTransaction::Audit(const TAuditEntry& entry) { TAuditTrail(FModule).Append(entry); }

void TOwnTransaction::Commit()
{
    FModule.Commit();
    // The flag is set only after Commit returns, so a commit that throws still leaves the
    // destructor to undo the work.
    FCommitted = true;
}
