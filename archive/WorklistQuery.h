// Asks the hospital's modality worklist for the procedures scheduled on this station for a day (one C-FIND on an
// association of its own) and says in the operator's words what became of it.
#pragma once

#include "UBIniSettings.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// One scheduled procedure of the worklist: the patient and the order, texts decoded from the character set the
// worklist named.
struct TWorklistItem {
    QString PatientName; // as a clinic writes it, "José da Conceição"; see WorklistQuery::DisplayName
    QString PatientId;   // the hospital's record number
    QDate BirthDate;     // invalid when not sent or not a date
    QString Sex;         // "M", "F" or empty
    QString AccessionNumber;
    QString RequestedProcedureId;
    QString RequestedProcedureDescription; // the step's description when the procedure has none
    QDateTime ScheduledAt;                 // invalid without a date; midnight when only the date was sent
    QString StudyInstanceUid;
};

namespace WorklistQuery {

enum class TResult { Listed, NotConfigured, Unreachable, TimedOut, Refused, Failed, Garbage };

struct TOutcome {
    TResult Result = TResult::Failed;
    QString Message;            // for the operator; names the worklist, never a patient
    QList<TWorklistItem> Items; // in the order the worklist sent them
    // Procedures that came but could not be read (a character set this station cannot decode), one text each;
    // the others are in Items.
    QStringList Unread;
    bool Listed() const { return Result == TResult::Listed; }
};

// The procedures of the modality of the settings scheduled on its station for that day: connect within the
// timeout, negotiate the worklist's FIND, send the keys, read every answer, release. Blocks until done; safe to
// run on a worker thread. Nothing is written to any log.
TOutcome Query(const TWorklistSettings& worklist, QDate day);

// The name of a DICOM person name "FAMILY^GIVEN^MIDDLE^PREFIX^SUFFIX" as a Brazilian clinic writes it: given,
// middle and family names, then a suffix such as "Filho"; the prefix is dropped, and so are the ideographic and
// phonetic forms after "=". Blanks are collapsed; a name without "^" is kept as it is.
QString DisplayName(const QString& personName);

} // namespace WorklistQuery
