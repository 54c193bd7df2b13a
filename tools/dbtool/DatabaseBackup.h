// Backup and restore of a Polycyte database with Firebird's gbak, over the connection of the settings.
#pragma once

#include <QString>
#include <functional>

struct TDatabaseConnection;

namespace DatabaseBackup {

// Receives each line gbak prints while it works.
using TProgress = std::function<void(const QString& line)>;

// The gbak program found on the search path. Throws EPolycyteError saying that it is missing and which
// package installs it.
QString GbakProgram();

// Writes a backup of the database into file. gbak reads the database inside a snapshot of its own, so the
// backup of a database in use is consistent. The backup goes to a temporary name beside file and replaces
// file only when gbak succeeded, so a failure never spoils an earlier backup; the file is readable by its
// owner only. Throws EPolycyteError with gbak's own message when it fails.
void Backup(const QString& database, const QString& file, const TDatabaseConnection& connection,
            const TProgress& progress);

// Makes a new database at path from the backup file. Never replaces an existing database: one found there
// is refused before gbak runs, and gbak itself is asked to create, not to replace. The database is restored
// under "<path>.restaurando" and renamed to path only once gbak succeeded and its version row and tables
// read; otherwise nothing is left at either name. Throws EPolycyteError with gbak's own reason when it fails.
void Restore(const QString& file, const QString& database, const TDatabaseConnection& connection,
             const TProgress& progress);

} // namespace DatabaseBackup
