/*
 * Opens the examination window inside the workstation shell, either for a new capture or to review
 * a stored examination. OpenReview loads the examination into a local copy and asks the audit
 * trail to permit the review. Only then does it copy the examination into the caller's exam and
 * pass its doctor fields to Open. Open checks the capture right only when the review id is 0, then
 * builds the window and shows it maximised.
 */
#include "ExaminationWindows.h"

#include "ActionAudit.h"
#include "Dialogs.h"
#include "Shell.h"
#include "UDExamination.h"
#include "UfrmExame.h"

#include <QMdiSubWindow>

namespace ExaminationWindows {

void ShowMaximised(TShell& shell, QWidget* window)
{
    shell.AddChildWindow(window);
    // Maximising acts on the parent widget only when that parent is a QMdiSubWindow; otherwise the
    // window stays as the shell added it.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        frame->showMaximized();
}

TfrmExamination* Open(TShell& shell, TDataModule1& dataModule, std::int32_t doctorId, const QString& doctorName,
                      const QString& doctorCRM, std::int32_t patientId, bool auxMirrorLeftRight,
                      bool auxMirrorTopBottom, bool mainMirrorLeftRight, std::int32_t reviewId, const TExame& exam)
{
    // A nonzero review id skips the capture-right check, so only a new examination needs that
    // right.
    if (reviewId == 0 && !ActionAudit::Allowed(dataModule, TRight::Capture))
        return nullptr;
    auto* window = new TfrmExamination(shell, dataModule, doctorId, doctorName, doctorCRM, patientId,
                                       auxMirrorLeftRight, auxMirrorTopBottom, mainMirrorLeftRight, reviewId, exam);
    ShowMaximised(shell, window);
    return window;
}

bool LoadForReview(TDataModule1& dataModule, std::int32_t id, TExame& exam)
{
    TDExamination loader(dataModule);
    if (loader.LoadExamination(id, exam))
        return true;
    Dialogs().Error(QStringLiteral("ERRO"), TDExamination::NotFoundText(id));
    return false;
}

TfrmExamination* OpenReview(TShell& shell, TDataModule1& dataModule, std::int32_t id, std::int32_t patientId,
                            TExame& exam)
{
    // A local copy leaves the caller's exam untouched when the load or the audit permit fails; it
    // is assigned only after both succeed.
    TExame loaded;
    if (!LoadForReview(dataModule, id, loaded))
        return nullptr;
    if (!ActionAudit::Permit(
            dataModule, std::nullopt,
            AuditEntry(QStringLiteral("revisar"), QStringLiteral("EXAME"), loaded.ID, loaded.PacienteID),
            QStringLiteral("Visualizar Exame")))
        return nullptr;
    exam = loaded;
    // A review uses the stored doctor rather than the session's, sets all three mirror flags, and
    // passes the stored id as the review id.
    return Open(shell, dataModule, exam.MedicoID, exam.MedicoNome, exam.MedicoCRM, patientId, true, true, true, exam.ID,
                exam);
}

} // namespace ExaminationWindows
