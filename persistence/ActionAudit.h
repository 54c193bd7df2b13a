// Who did what with a patient's data, as the commands record it in the audit trail, and the refusal of what the
// session's role does not allow. The access layer, the examination's save and every command that shows, prints,
// writes or sends a patient's data outside the program go through here.
//
// A write (a patient, a doctor, an examination, a status) appends its row in its own transaction as the last step
// before the commit, so the row and the write are kept together or not at all. A command that writes nothing else
// (a print, a PDF, a DICOM object, a send to the PACS, a list export, opening a review or a follow-up) is recorded
// before it runs, on the data module's second connection (RunApart) in a transaction of its own, so the program's
// transaction and the lists the windows show stay as they are. A command that cannot be recorded is not run: an
// unrecorded disclosure is what the trail is there to prevent. A command recorded that then fails keeps its row,
// as the operator's attempt.
#pragma once

#include "AuditTrail.h"
#include "PolycyteError.h"
#include "SessionUser.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

class TDataModule1;

// The entry of one action on one row of a table.
TAuditEntry AuditEntry(const QString& action, const QString& table, std::optional<int> row, std::optional<int> patient,
                       const QString& detail = {});

// A write or a command that could not be recorded in the trail (or whose write the database did not confirm with
// its row): it was not kept or not run. The message says so and gives the engine's reason; it is shown whole.
class EAuditNotRecorded : public EPolycyteError {
public:
    using EPolycyteError::EPolycyteError;
};

namespace ActionAudit {

// Appends the entry of a write in the module's transaction; the caller commits right after, or rolls back.
// Throws EAuditNotRecorded saying nothing was stored since `what` could not be recorded, with the reason.
void AppendToWrite(TDataModule1& module, const TAuditEntry& entry, const QString& what);

// Records the entries of a command that writes nothing else, apart from the module's transaction, and commits
// them together. Throws EAuditNotRecorded saying the command of that caption was not run, with the reason.
void Record(TDataModule1& module, const QList<TAuditEntry>& entries, const QString& caption);

// True when the session's role allows the right; otherwise the refusal is shown and the result is false.
bool Allowed(const TDataModule1& module, TRight right);

// True when the command of that caption may run now: the role allows the right (when one is needed) and the entry
// is recorded. Otherwise the operator is told why and the result is false.
bool Permit(TDataModule1& module, std::optional<TRight> right, const TAuditEntry& entry, const QString& caption);

// The stored values of some columns of one row, read in the module's transaction, as AuditChanges compares them
// with the values about to be written (see Comparable); empty when there is no such row. Table, key and columns
// are the program's own names, never typed text.
QVariantMap StoredValues(TDataModule1& module, const QString& table, const QString& key, int id,
                         const QStringList& columns);

// Values as AuditChanges should compare them: keys in capitals as the engine names columns, whole numbers of any
// width as one type, texts of blobs as text, and texts without the blanks that pad a fixed-width column.
QVariantMap Comparable(const QVariantMap& values);

} // namespace ActionAudit
