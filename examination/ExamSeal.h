// The seal of a stored examination as every copy of it is checked: against the stored record and the patient as
// the report prints them, on every show, print, PDF, DICOM object and send. A broken seal takes the signature
// line's place with its warning and is recorded in the audit trail.
#pragma once

#include "ExamSignatures.h"
#include "PatientHeader.h"
#include "Records.h"

class TDataModule1;

namespace ExamSeal {

// The patient of the report as the seal covers it.
TSealedPatient SealedPatient(const TExame& exam, const TPatientHeader& patient);

// Checks the seal of the stored examination (nothing to check when it is unsigned); a broken one is recorded in the
// audit trail ("selo violado"), as well as the trail allows.
TSealCheck Check(TDataModule1& dataModule, const TExame& exam, const TPatientHeader& patient);

// What the report and the window say of the signature: who signed and when, with what an old seal does not vouch
// for; the seal's warning instead when it broke; a signature whose seal was not checked is said to be so. Empty
// for an unsigned examination.
QString SignatureLine(const TExame& exam, const TSealCheck& check);

// Why a copy of the examination may not leave for the archive or as a DICOM object; empty when it may.
QString ArchiveRefusal(const TExame& exam, const TSealCheck& check);

} // namespace ExamSeal
