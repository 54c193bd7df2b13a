// Backup and restore of a Polycyte database with Firebird's gbak, over the connection of the settings.
#pragma once

#include "AuditTrail.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct TDatabaseConnection;

namespace DatabaseBackup {

// Receives each line gbak prints while it works.
using TProgress = std::function<void(const QString& line)>;

// The gbak program found on the search path. Throws EPolycyteError saying that it is missing and which
// package installs it.
QString GbakProgram();

// Beside every backup "<file>": "<file>.sha256", its SHA-256 in sha256sum's format (so "sha256sum -c" checks it by
// hand), which a restore checks first; and "<file>.ancora", the audit trail's last row as "<number>:<hash>" (see
// TAuditAnchor) when the trail was whole, which a later "audit-verify --anchor" compares with.
QString ChecksumFile(const QString& file);
QString AnchorFile(const QString& file);

// SHA-256 of the file's bytes, 64 lower-case hex digits. Throws EPolycyteError when it cannot be read.
QString Sha256Of(const QString& file);

// What a backup wrote beside itself.
struct TBackupResult {
    std::optional<TAuditAnchor> Anchor; // written to AnchorFile; none when the trail is empty, missing or broken
    QString AnchorProblem;              // why no anchor was written when one should have been; empty otherwise
};

// Writes a backup of the database into file, with its checksum file and, when the trail is whole, its anchor file.
// gbak reads the database inside a snapshot of its own, so the backup of a database in use is consistent; the
// anchor is read before gbak starts, so its row is in the backup. The backup goes to a temporary name beside file
// and replaces file only when gbak succeeded, so a failure never spoils an earlier backup; the file is readable by
// its owner only. Throws EPolycyteError with gbak's own message when it fails.
TBackupResult Backup(const QString& database, const QString& file, const TDatabaseConnection& connection,
                     const TProgress& progress);

// What a restore found in the database it made.
struct TRestoreResult {
    bool HasTrail = false;                     // an older database has no audit trail
    TAuditVerification Verification;           // the trail of the restored database, checked whole
    std::optional<TAuditAnchor> BackupAnchor;  // the anchor written beside the backup, when there is one
    std::optional<TAnchorCheck> AnchorCheck;   // whether the restored trail holds it
    // The lines that say it, for the operator.
    QStringList Lines() const;
    // The trail is whole and holds the backup's anchor (when there is one).
    bool TrailOk() const;
};

// Makes a new database at path from the backup file. The backup's checksum file must be beside it and match it:
// a backup without one, or changed since it was written (a flipped byte on a disk or in a copy), is refused before
// anything is made, with a message that says which and how to check it by hand. Never replaces an existing
// database: one found there is refused before gbak runs, and gbak itself is asked to create, not to replace. The
// database is restored under "<path>.restaurando" and renamed to path only once gbak succeeded and its version row
// and tables read; otherwise nothing is left at either name. Then the restored audit trail is checked whole and
// against the anchor beside the backup. Throws EPolycyteError with the reason when it fails.
TRestoreResult Restore(const QString& file, const QString& database, const TDatabaseConnection& connection,
                       const TProgress& progress);

} // namespace DatabaseBackup
