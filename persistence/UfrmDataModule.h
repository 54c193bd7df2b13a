// The data module: the one database connection, its one transaction and every query the program runs.
#pragma once

#include <functional>

#include "SessionUser.h"
#include "TDataSource.h"
#include "TQuery.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>
#include <QString>
#include <memory>

struct TDatabaseConnection;

class TDataModule1 {
public:
    TDataModule1();
    // Closes the connection; work not yet committed is committed first (undone when the database refuses it).
    ~TDataModule1();
    TDataModule1(const TDataModule1&) = delete;
    TDataModule1& operator=(const TDataModule1&) = delete;

    // Opens the database file at path: through the server named by the connection's host ("host:path"),
    // or with the embedded engine when the host is empty. Throws EDatabaseError with the engine's message.
    void ConnectDatabase(const QString& path, const TDatabaseConnection& connection);
    bool Connected() const;
    // The person's server password changed: later connections (the second one, a reconnection) use the new one.
    void PasswordChanged(const QString& password);
    // For tests: called once each connection has opened, where a client library may set signal handlers of
    // its own (this machine's does not, so a test sets one here).
    static inline std::function<void()> AfterConnect;
    // Closes the connection without writing anything: an open transaction is undone. Statements fail from then
    // on as on a database that could not be reached.
    void Disconnect();

    // Starts the transaction every statement runs in.
    void StartTransaction();
    bool InTransaction() const { return FInTransaction; }
    // Commits the transaction, which closes every open query of the module, and starts the next one. A commit the
    // database refuses throws and leaves the transaction as it was, for Rollback to undo.
    void Commit();
    // Commits the transaction's work and goes on in the same transaction, with its view of the database and every
    // open query (the engine's COMMIT RETAIN): what it wrote is durable and other workstations see it at once,
    // while the lists the windows show keep their rows and positions. Errors reach the caller.
    void CommitRetaining();
    // Undoes the transaction (after a commit the database refused, so nothing of it is left half-kept) and
    // starts the next one. Errors reach the caller.
    void Rollback();

    // Commits, then reopens every list the commit closed that was open, with its statement and current row (so
    // the windows' grids keep their rows), and the shared lists of one kind even when they were not open: "patient",
    // "doctor", "examination", or any other text for the four table queries; and enables their data sources.
    // Errors reach the caller.
    void CommitAndRefresh(const QString& kind);

    // Runs a query of this module on the connection.
    void Open(TQuery& query) { query.Open(FDatabase); }
    void ExecSQL(TQuery& query) { query.ExecSQL(FDatabase); }
    // Runs a look-up on the scratch query qryOperation with its named parameters, leaving the first row
    // current; the caller closes it when done.
    TQuery& Lookup(const QString& statement, const QVariantMap& parameters);
    // Runs one statement that returns no rows and takes no parameters on the scratch query IBQuery.
    void Execute(const QString& statement);
    // Runs one statement exactly as it stands, nothing in it read as a parameter: a procedure's body, or a statement
    // with a quoted text that may hold a colon.
    void ExecuteText(const QString& statement);
    // Runs one statement with positional values ("?") in the module's transaction and returns it: its rows to read
    // and the rows it changed. Throws EDatabaseError with the engine's message.
    QSqlQuery Run(const QString& statement, const QVariantList& values = {});

    const QSqlDatabase& Database() const { return FDatabase; }

    // Runs work in a short transaction of its own on a second connection to the same database, and commits it:
    // for what must be durable at once without ending this module's transaction, whose commit closes every list
    // the windows show (the audit trail's rows of commands that write nothing else, and the audit window's reads of
    // the newest rows). The second connection is opened at the first use with this module's connection and user,
    // and closed with this module or by Disconnect. An exception of work rolls the short transaction back and
    // reaches the caller, as does EDatabaseError when this module is not connected or the second connection cannot
    // be opened or commit; a second connection found broken is opened again once and work runs again on it.
    // Never call it while this module's transaction holds an audit row: the second connection's append would wait
    // for that row, in the same thread that has to commit it.
    void RunApart(const std::function<void(TDataModule1&)>& work);

    // Who works at this workstation: the access layer refuses what their role does not allow and the audit trail
    // names them. Without logins everything is allowed, as before accounts existed.
    TSessionUser User = TSessionUser::WithoutLogin();
    // The connection is the person's own server login with their role (ServerAccounts): the server checks passwords
    // and refuses what the role may not do. False where the program connects with the owner's password.
    bool PersonalLogins = false;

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
    void Reopen(TQuery& query, TDataSource& source, int row = 0);
    void OpenApart();

    QString FConnectionName;
    QSqlDatabase FDatabase;
    bool FInTransaction = false;
    std::unique_ptr<TDataModule1> FApart; // the second connection of RunApart, once used
};
