// Produces a new, empty Polycyte database file from the schema the program ships.
#pragma once

#include <QString>
#include <QStringList>

struct TDatabaseConnection;
class TDataModule1;

namespace DatabaseCreator {

// The statements of the schema, in order.
QStringList SchemaStatements();
// The statements that give the roles of the program their rights (the roles themselves made before), in order.
QStringList RoleStatements();
// Makes the roles of the program that the database does not have yet, then grants them their rights; commits.
// Needs the database's owner. Doing it again changes nothing.
void AddRoles(TDataModule1& module);

// The form of a new database: the current one, or the first one ("1.0.0.0": CPF required and unique, no
// follow-up baselines, no audit trail), which clinics still have and which the program upgrades when the patient
// register or the follow-up opens.
enum class TSchemaForm { Current, Legacy };

// What lies at a database path. A database is complete once its version row is written, which creation does
// last; one without it was left half-built by a creation that was interrupted.
enum class TDatabaseState { Missing, Incomplete, Complete };

// Looks at the file at path. Missing when there is no file there (on a remote host: when it cannot be
// opened). Throws EPolycyteError naming the file when a local file exists but cannot be opened as a database.
TDatabaseState State(const QString& path, const TDatabaseConnection& connection);

// What Create does with an existing file: refuse it, or replace it when it is an incomplete database (a
// complete one is never replaced).
enum class TExisting { Refuse, ReplaceIncomplete };

// Creates the database file at path (on the connection's host, or with the embedded engine when the host
// is empty) and builds the schema in it, writing the version row last. Refuses to overwrite an existing
// file, except an incomplete database when asked to. Throws EPolycyteError or EDatabaseError with a message
// that names the file.
void Create(const QString& path, const TDatabaseConnection& connection, TSchemaForm form = TSchemaForm::Current,
            TExisting existing = TExisting::Refuse);

// The database name the client library takes: "host:path", or the path alone for the embedded engine.
QString DatabaseName(const QString& path, const QString& host);

} // namespace DatabaseCreator
