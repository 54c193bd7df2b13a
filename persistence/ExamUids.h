// What the DICOM identifiers of an examination are made from, as the database keeps it: the number this database
// puts into the UIDs of a clinic without a root of its own (DB_INFO.DB_UIDRAIZ), and the root and study each
// examination's objects first went out with (EXAME_UID), so later objects of it keep them. The UIDs themselves are
// put together by the archive (DicomObject); this layer only keeps their parts.
#pragma once

#include <QString>
#include <optional>

class TDataModule1;

namespace ExamUids {

// A new random number for DB_INFO.DB_UIDRAIZ: 13 decimal digits, the first not zero, from the system's source of
// randomness. Thirteen digits after the DICOM library's root keep the longest instance UID within 64 characters.
QString NewDatabaseNumber();

// True when text is such a number (1 to 13 digits, no leading zero).
bool IsDatabaseNumber(const QString& text);

// The identifiers an examination's objects went out with.
struct TSent {
    QString Root;     // empty: stored before the database had its number; numbered as then
    QString StudyUid; // empty with an empty root
};

// What the UIDs of an examination's next object are made from.
struct TParts {
    // What EXAME_UID keeps for it; none when its objects never went out since the database keeps them. A
    // database not yet upgraded to keep them has every examination numbered as before (an empty TSent).
    std::optional<TSent> Sent;
    // This database's number, for an examination without Sent; empty otherwise.
    QString DatabaseNumber;
};

// Reads them apart from the module's transaction (TDataModule1::RunApart), so what another workstation kept is
// seen. A database without its number yet (made before they existed and not upgraded through the program) gets one
// drawn and kept. Throws EPolycyteError when the stored number is not one, EDatabaseError when the database cannot be
// read or written.
TParts Parts(TDataModule1& module, int examId);

// Keeps root and study as those the examination's objects went out with, apart and committed, unless the
// examination has them already (a row without root, kept for an examination stored before, is filled in).
// Returns what is kept from now on. Throws EDatabaseError when it cannot be kept.
TSent Keep(TDataModule1& module, int examId, const QString& root, const QString& studyUid);

} // namespace ExamUids
