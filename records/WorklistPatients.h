// The patient of a worklist order in this workstation's register: found by the hospital's record number, or
// registered from the order.
#pragma once

#include "WorklistQuery.h"

#include <QString>
#include <cstdint>

class TBDPolycyte;

namespace WorklistPatients {

enum class TResult {
    Matched,    // a stored patient has the order's record number
    Registered, // a new patient was stored from the order (audited "criar")
    Refused,    // neither: Message says why, nothing was written
};

struct TOutcome {
    TResult Result = TResult::Refused;
    std::int32_t PatientId = 0; // PAC_ID when matched or registered
    QString StoredName;         // the register's name of the patient
    // A matched patient whose stored name is not the order's: the register is left as it is, and Message says so.
    bool NameDiffers = false;
    QString Message;
    bool Told = false; // the access layer has already shown why it refused
    bool Found() const { return Result != TResult::Refused; }
};

// The patient of the order's record number (PAC_PRONTUARIO = Patient ID). A stored patient is matched, never
// changed, even under another name (told in Message, for the operator to decide); an inactive one is refused,
// to be brought back in the register first. A record number no one has is registered with the order's name,
// sex and birth date through the access layer, which checks the session's right and records "criar"; what it
// refuses it shows itself. A Patient ID that is not a record number (digits, 1 to 2147483647) is refused.
TOutcome MatchOrRegister(TBDPolycyte& access, const TWorklistItem& item);

// A text as names are compared: lower case, without accents, blanks collapsed.
QString Folded(const QString& text);
// True when two names are the same but for case, accents and blanks.
bool SameName(const QString& a, const QString& b);

} // namespace WorklistPatients
