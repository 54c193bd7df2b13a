// Produces a new, empty Polycyte database file from the schema the program ships.
#pragma once

#include <QString>
#include <QStringList>

struct TDatabaseConnection;

namespace DatabaseCreator {

// The statements of the schema, in order.
QStringList SchemaStatements();

// The form of a new database: the current one, or the first one ("1.0.0.0": CPF required and unique), which
// clinics still have and which the program upgrades when the patient register opens.
enum class TSchemaForm { Current, Legacy };

// Creates the database file at path (on the connection's host, or with the embedded engine when the host
// is empty) and builds the schema in it. Refuses to overwrite an existing file. Throws EPolycyteError or
// EDatabaseError with a message that names the file.
void Create(const QString& path, const TDatabaseConnection& connection, TSchemaForm form = TSchemaForm::Current);

// The database name the client library takes: "host:path", or the path alone for the embedded engine.
QString DatabaseName(const QString& path, const QString& host);

} // namespace DatabaseCreator
