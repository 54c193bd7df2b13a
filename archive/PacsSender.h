// Sends a DICOM file to the hospital's archive (PACS) with one C-STORE on an association of its own, and says
// in the operator's words what became of it.
#pragma once

#include "UBIniSettings.h"

#include <QString>

namespace PacsSender {

enum class TResult { Stored, NotConfigured, Unreachable, Refused, NotAccepted, Interrupted, Failed, BadFile };

struct TOutcome {
    TResult Result = TResult::Failed;
    QString Message; // for the operator; names the archive, never the patient
    bool Stored() const { return Result == TResult::Stored; }
};

// Sends the file to the archive of the settings: connect within the timeout, negotiate an association for the
// file's SOP class, C-STORE, release. Blocks until done; safe to run on a worker thread. Nothing is written
// to any log.
TOutcome Send(const TPacsSettings& pacs, const QString& dicomFile);

} // namespace PacsSender
