// The data module: the one database connection, its one transaction and every query the program runs.
#pragma once

#include <functional>

#include "SessionUser.h"
#include "TDataSource.h"
#include "TQuery.h"

#include <QSqlDatabase>
#include <QString>
#include <memory>

struct TDatabaseConnection;

class TDataModule1 {
public:
    TDataModule1();
    // Closes the connection; work not yet committed is committed first.
    ~TDataModule1();
    TDataModule1(const TDataModule1&) = delete;
    TDataModule1& operator=(const TDataModule1&) = delete;

    // Opens the database file at path: through the server named by the connection's host ("host:path"),
    // or with the embedded engine when the host is empty. Throws EDatabaseError with the engine's message.
    void ConnectDatabase(const QString& path, const TDatabaseConnection& connection);
    bool Connected() const;
    // Opens a second connection to the database the other module is connected to, as the same user of the
    // engine, and takes its session's user: for short transactions of their own (a login, an account's failed
    // attempts) that must commit without closing the other module's open lists. Throws EDatabaseError.
    void ConnectLike(const TDataModule1& other);
    // For tests: called once each connection has opened, where a client library may set signal handlers of
    // its own (this machine's does not, so a test sets one here).
    static inline std::function<void()> AfterConnect;
    // Closes the connection without writing anything: an open transaction is undone. Statements fail from then
    // on as on a database that could not be reached.
    void Disconnect();

    // Starts the transaction every statement runs in.
    void StartTransaction();
    bool InTransaction() const { return FInTransaction; }
    // Commits the transaction, which closes every open query of the module, and starts the next one.
    void Commit();
    // Undoes the transaction (after a commit the database refused, so nothing of it is left half-kept) and
    // starts the next one. Errors reach the caller.
    void Rollback();

    // Commits, then reopens the shared lists of one kind and enables their data sources: "patient",
    // "doctor", "examination", or any other text for the four table queries. Errors reach the caller.
    void CommitAndRefresh(const QString& kind);

    // Runs a query of this module on the connection.
    void Open(TQuery& query) { query.Open(FDatabase); }
    void ExecSQL(TQuery& query) { query.ExecSQL(FDatabase); }
    // Runs a look-up on the scratch query qryOperation with its named parameters, leaving the first row
    // current; the caller closes it when done.
    TQuery& Lookup(const QString& statement, const QVariantMap& parameters);
    // Runs one statement that returns no rows and takes no parameters on the scratch query IBQuery.
    void Execute(const QString& statement);

    const QSqlDatabase& Database() const { return FDatabase; }

    // Who works at this workstation: the access layer refuses what their role does not allow and the audit trail
    // names them. Without logins everything is allowed, as before accounts existed.
    TSessionUser User = TSessionUser::WithoutLogin();

    // The shared list queries and their data sources.
    TQuery IBQPacList;
    TQuery IBQMedList;
    TQuery IBQExmList;
    TDataSource DSPACLIST;
    TDataSource DSDOCLIST;
    TDataSource DSEXMLIST;
    // Scratch queries for statements and look-ups.
    TQuery IBQuery;
    TQuery qryOperation;
    TQuery IBQExame;
    TQuery IBQDBINFO;
    // Table queries, opened only by CommitAndRefresh with a kind other than the three lists.
    TQuery IBQPacTable;
    TQuery IBQMedTable;
    TQuery IBQExmData;
    TQuery IBQExmReload;
    TDataSource DSPacTable;
    TDataSource DSMedTable;
    TDataSource DS_ExmData;
    TDataSource DSExmReload;

    // The first statement of the patient list, before any filter.
    static QStringList PatientListStatement();

private:
    void CloseAll();
    void Reopen(TQuery& query, TDataSource& source);

    QString FConnectionName;
    QSqlDatabase FDatabase;
    bool FInTransaction = false;
};
