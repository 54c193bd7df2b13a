// Which commands of the page "Resultados" the session's user may use and which texts they may type, as plain
// values from the workflow, the record and the user's role. The window only copies these onto its controls, so a
// command the role does not allow is never offered only to be refused after the click.
#pragma once

#include "ExamWorkflow.h"
#include "SessionUser.h"

#include <cstdint>

// What the page's commands depend on besides the workflow.
struct TResultsFacts {
    bool Review = false;       // a stored examination opened for review
    bool Stored = false;       // the record is a stored examination (saved here, or reviewed)
    bool OutOfDate = false;    // the results shown no longer match the frames
    bool TextsChanged = false; // the diagnosis or observations differ from the stored record
    bool Signed = false;
    std::int32_t Doctor = 0; // the record's responsible doctor
};

struct TResultsCommands {
    bool SaveVisible = false;
    bool SaveEnabled = false;
    bool ReportEnabled = false; // "Imprimir", "Salvar PDF", "Salvar DICOM", "Enviar ao PACS"
    bool SignEnabled = false;
    bool AddendumEnabled = false;
    bool DiagnosisReadOnly = true;
    bool ObservationsReadOnly = true;

    bool operator==(const TResultsCommands&) const = default;
};

// The diagnosis is the doctor's: an operator types the observations only. A review may be revised (its texts
// changed and saved again) by its responsible doctor's own account until it is signed; signed, nothing is typed
// and corrections are addenda. Reports leave the workstation only for a role that may report, and only with
// current results. Without logins everyone may do everything a new examination offers, as always.
TResultsCommands ResultsCommands(const TWorkflowState& state, const TResultsFacts& facts, const TSessionUser& user);
