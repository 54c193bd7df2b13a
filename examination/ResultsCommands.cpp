/*
 * Derives the page's command states from the workflow, the record's facts and the user's rights,
 * in three separate cases: a signed record, a review, and a new examination.
 */
#include "ResultsCommands.h"

#include "ExaminationStore.h"

TResultsCommands ResultsCommands(const TWorkflowState& state, const TResultsFacts& facts, const TSessionUser& user)
{
    TResultsCommands c;
    const bool mayReport = user.Allows(TRight::Report);
    const bool maySign = user.Allows(TRight::Sign);
    c.ReportEnabled = state.PrintEnabled && !facts.OutOfDate && mayReport;
    c.SignEnabled = facts.Stored && !facts.OutOfDate && !facts.Signed && maySign;
    c.AddendumEnabled = facts.Stored && facts.Signed && maySign;
    if (facts.Signed) {
        c.SaveVisible = state.SaveVisible;
        return c; // read-only texts, nothing to save
    }
    if (facts.Review) {
        // Revision is allowed only when the store returns no refusal text for this user and the
        // record's doctor.
        const bool mayRevise = TExaminationStore::RevisionRefusal(user, facts.Doctor, false).isEmpty();
        c.SaveVisible = mayRevise;
        c.SaveEnabled = mayRevise && facts.TextsChanged;
        c.DiagnosisReadOnly = c.ObservationsReadOnly = !mayRevise;
        return c;
    }
    c.SaveVisible = state.SaveVisible;
    // Changed texts enable saving even while the results are out of date; the workflow's own flag
    // counts only with current results.
    c.SaveEnabled = ((state.SaveEnabled && !facts.OutOfDate) || facts.TextsChanged) && user.Allows(TRight::Save);
    c.ObservationsReadOnly = state.TextsReadOnly;
    c.DiagnosisReadOnly = state.TextsReadOnly || !mayReport;
    return c;
}
