/*
 * Runs the list export through ExaminationExport::WriteFile under a window-modal progress dialog,
 * once the report right is confirmed. The progress callback links the two. Its first call, with
 * done 0, writes the audit entry; a failure there is kept in notRecorded and returned as false to
 * stop the export. Later calls update the dialog, pump events and ask to stop when the operator
 * cancels. Afterwards an unrecorded audit becomes an error box, otherwise OutcomeText is shown;
 * any std::exception is reported as an error.
 */
#include "ListExport.h"

#include "ActionAudit.h"
#include "Dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QProgressDialog>
#include <QStringList>

namespace ListExport {

QString FileFilters() { return QStringLiteral("Planilha CSV (*.csv);;JSON (*.json)"); }

QString OutcomeText(const TExportOutcome& outcome, const QString& path)
{
    if (outcome.Cancelled)
        return QStringLiteral("Exportação interrompida: nenhum arquivo foi gravado.");
    // For example, 3 examinations written to C:/x.csv give "3 exame(s) exportado(s) para" followed
    // by the path on a new line.
    QString text = QStringLiteral("%1 exame(s) exportado(s) para\n%2").arg(outcome.Written).arg(path);
    if (!outcome.UnreadableCounts.isEmpty()) {
        QStringList ids;
        // The unreadable ids are listed comma-separated, for example "12, 40".
        for (std::int32_t id : outcome.UnreadableCounts)
            ids << QString::number(id);
        text += QStringLiteral("\n\nAs contagens por lados ou por área destes exames não puderam ser lidas e "
                               "ficaram em branco: ") +
                ids.join(QStringLiteral(", "));
    }
    return text;
}

QString AuditDetail(TExportFormat format, int examinations, const QString& path)
{
    // Any format other than Json is labelled CSV, and the path is shown with the platform's native
    // separators.
    return QStringLiteral("%1, %2 exame(s): %3")
        .arg(format == TExportFormat::Json ? QStringLiteral("JSON") : QStringLiteral("CSV"))
        .arg(examinations)
        .arg(QDir::toNativeSeparators(path));
}

bool Run(QWidget* parent, TDataModule1& dataModule, const TExportSelection& selection, const QString& path)
{
    if (!ActionAudit::Allowed(dataModule, TRight::Report))
        return false;
    // A range of 0 to 0 shows a busy bar until the callback sets the maximum to the counted total.
    QProgressDialog progress(QStringLiteral("Exportando exames..."), QStringLiteral("Interromper"), 0, 0, parent);
    progress.setObjectName(QStringLiteral("dlgExportProgress"));
    progress.setWindowTitle(QStringLiteral("Exportar lista"));
    progress.setWindowModality(Qt::WindowModal);
    // The dialog appears only when the export runs longer than 500 ms.
    progress.setMinimumDuration(500);
    // With auto reset and auto close off, reaching the total neither resets nor hides the dialog;
    // both paths close it explicitly.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    const TExportFormat format = ExaminationExport::FormatOfFile(path);
    QString notRecorded;
    try {
        const TExportOutcome outcome =
            ExaminationExport::WriteFile(dataModule, selection, format, path, [&](int done, int total) {
                // The first report comes once the examinations are counted, before any is written: the export is
                // recorded then, or stopped with nothing written.
                if (done == 0) {
                    try {
                        ActionAudit::Record(dataModule,
                                            {AuditEntry(QStringLiteral("exportar"), QStringLiteral("EXAME"),
                                                        std::nullopt, std::nullopt, AuditDetail(format, total, path))},
                                            QStringLiteral("Exportar lista"));
                    } catch (const EAuditNotRecorded& error) {
                        // The message is kept for after WriteFile returns, and the false return
                        // asks WriteFile to stop.
                        notRecorded = error.Message();
                        return false;
                    }
                }
                progress.setMaximum(total);
                progress.setValue(done);
                progress.setLabelText(QStringLiteral("Exportando exames: %1 de %2").arg(done).arg(total));
                // Processing events lets the cancel button be clicked while the export runs
                // synchronously.
                QCoreApplication::processEvents();
                return !progress.wasCanceled();
            });
        progress.close();
        // This is checked before the outcome, so an export stopped by the audit failure shows only
        // the audit error.
        if (!notRecorded.isEmpty()) {
            Dialogs().Error(QStringLiteral("ERRO"), notRecorded);
            return false;
        }
        Dialogs().Information(QStringLiteral("Exportar lista"), OutcomeText(outcome, path));
        // A cancelled export still shows its message but returns false.
        return !outcome.Cancelled;
    } catch (const std::exception& error) {
        progress.close();
        Dialogs().Error(QStringLiteral("ERRO"),
                        QStringLiteral("A lista não foi exportada: ") + QString::fromUtf8(error.what()));
        return false;
    }
}

} // namespace ListExport
