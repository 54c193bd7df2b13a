/*
 * Implements the two export commands for a stored examination. Each checks the report right, loads
 * the stored report, has ReportArchive write the DICOM objects, records an audit entry and tells
 * the outcome through Dialogs. SaveDicom writes to a file the operator chooses. SendToPacs writes
 * into a temporary folder, then sends from a worker thread while a local event loop keeps the
 * window painting. Exceptions become an error dialog and a false return.
 */
#include "ArchiveCommands.h"

#include "ActionAudit.h"
#include "Dialogs.h"
#include "PdfFolder.h"
#include "ReportArchive.h"
#include "UBIniSettings.h"

#include <QDir>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <thread>

namespace ArchiveCommands {

namespace {

const QString kErrorCaption = QStringLiteral("ERRO");
const QString kCaption = QStringLiteral("Polycyte");

// One pixel's side in millimetres, from the calibration.
double PixelSpacing() { return IniSettings ? IniSettings->GetPixelToMM() : 0.0; }

} // namespace

bool SaveDicom(TDataModule1& dataModule, std::int32_t id)
{
    // This check comes first, so a role without the right returns before anything is loaded or
    // written.
    if (!ActionAudit::Allowed(dataModule, TRight::Report))
        return false;
    try {
        TStoredReport report = ReportArchive::Load(dataModule, id, QDateTime::currentDateTime());
        // A report that lacks a picture stops here, before any dialog asks for a file.
        if (const QString missing = ReportArchive::MissingPicturesText(report); !missing.isEmpty()) {
            Dialogs().Error(kErrorCaption, missing);
            return false;
        }
        // Refused before the operator names a file.
        if (const QString refusal = ReportArchive::SealRefusal(report); !refusal.isEmpty()) {
            Dialogs().Error(kErrorCaption, refusal);
            return false;
        }
        const QString suggested = QDir(OfferedReportFolder()).filePath(ReportArchive::FileName(report, QStringLiteral(".dcm")));
        const QString path =
            Dialogs().SaveFileName(QStringLiteral("Salvar DICOM"), suggested, QStringLiteral("DICOM (*.dcm)"));
        if (path.isEmpty())
            return false;
        // The audit entry carries the native path, and if Permit refuses, nothing has been written
        // yet.
        if (!ActionAudit::Permit(dataModule, std::nullopt,
                                 AuditEntry(QStringLiteral("dicom"), QStringLiteral("EXAME"), report.Exam.ID,
                                            report.Exam.PacienteID, QDir::toNativeSeparators(path)),
                                 QStringLiteral("Salvar DICOM")))
            return false;
        const QString uidRoot = IniSettings ? IniSettings->GetPacs().uidRoot : QString();
        // A file may reach the archive by hand: its identifiers are kept as a send's are.
        ReportArchive::KeepUids(dataModule, report, uidRoot);
        QList<TArchiveObject> objects;
        QString notice;
        // objects receives the files that were written, which are listed in the message; notice,
        // when set, is added after a blank line.
        if (const QString error = ReportArchive::WriteObjects(report, ReportArchive::ArchivedPdf(report), path, uidRoot,
                                                              PixelSpacing(), objects, &notice);
            !error.isEmpty()) {
            Dialogs().Error(kErrorCaption, error);
            return false;
        }
        QStringList files;
        for (const TArchiveObject& object : objects)
            files << QDir::toNativeSeparators(object.File);
        Dialogs().Information(kCaption, QStringLiteral("Relatório e imagens gravados em DICOM:\n") +
                                            files.join(QLatin1Char('\n')) +
                                            (notice.isEmpty() ? QString() : QStringLiteral("\n\n") + notice));
        return true;
    } catch (const std::exception& error) {
        Dialogs().Error(kErrorCaption, QString::fromUtf8(error.what()));
        return false;
    }
}

bool SendToPacs(QWidget* parent, TDataModule1& dataModule, std::int32_t id)
{
    if (!ActionAudit::Allowed(dataModule, TRight::Report))
        return false;
    // These are declared outside the try so that the outcome and the notice are still alive for
    // the final dialog.
    PacsSender::TOutcome outcome;
    QString notice;
    try {
        const TPacsSettings pacs = IniSettings ? IniSettings->GetPacs() : TPacsSettings();
        if (pacs.host.trimmed().isEmpty()) {
            Dialogs().Error(kErrorCaption, QStringLiteral("Nenhum PACS configurado: informe o endereço do arquivo em "
                                                          "[PACS] host no arquivo de configuração."));
            return false;
        }
        // The objects are made here: painting the report needs the thread that owns the fonts and charts.
        TStoredReport report = ReportArchive::Load(dataModule, id, QDateTime::currentDateTime());
        ReportArchive::KeepUids(dataModule, report, pacs.uidRoot);
        // QTemporaryDir removes the folder and its files when it goes out of scope, which happens
        // after the send has been joined.
        QTemporaryDir folder;
        QList<TArchiveObject> objects;
        if (const QString error = ReportArchive::WriteObjects(report, ReportArchive::ArchivedPdf(report),
                                                              folder.filePath(QStringLiteral("relatorio.dcm")),
                                                              pacs.uidRoot, PixelSpacing(), objects, &notice);
            !error.isEmpty()) {
            Dialogs().Error(kErrorCaption, error);
            return false;
        }
        // Here the objects are written before the audit check, so a refused send leaves only
        // temporary files, and the folder removes them.
        if (!ActionAudit::Permit(dataModule, std::nullopt,
                                 AuditEntry(QStringLiteral("pacs"), QStringLiteral("EXAME"), report.Exam.ID,
                                            report.Exam.PacienteID,
                                            QStringLiteral("%1 em %2:%3").arg(pacs.calledAE, pacs.host).arg(pacs.port)),
                                 QStringLiteral("Enviar ao PACS")))
            return false;
        const QString archive = QStringLiteral("%1 (%2:%3)").arg(pacs.calledAE, pacs.host).arg(pacs.port);
        // The range runs from 0 to the object count, and the empty cancel text gives the dialog no
        // cancel button.
        QProgressDialog progress(QStringLiteral("Enviando ao PACS %1...").arg(archive), QString(), 0,
                                 static_cast<int>(objects.size()), parent);
        progress.setObjectName(QStringLiteral("dlgPacsProgress"));
        progress.setWindowTitle(QStringLiteral("Enviar ao PACS"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        progress.setValue(0);
        progress.show();
        // The archive may take up to its timeout to answer each object: the send runs on a thread of its own while
        // the window keeps painting and shows which object is on its way.
        QEventLoop loop;
        // The lambda captures by reference; every captured local outlives the thread because join
        // follows loop.exec.
        std::thread worker([&] {
            outcome = ReportArchive::SendObjects(objects, pacs, [&](int number, int count, const QString& caption) {
                // Updates are queued to the GUI thread, where widgets must be touched, and the
                // values are copied into the call: object 2 of 3 sets the value to 1.
                QMetaObject::invokeMethod(
                    &progress,
                    [&progress, number, count, caption, archive] {
                        progress.setLabelText(QStringLiteral("Enviando ao PACS %1: %2 (%3 de %4)...")
                                                  .arg(archive, caption)
                                                  .arg(number)
                                                  .arg(count));
                        progress.setValue(number - 1);
                    },
                    Qt::QueuedConnection);
            });
            // Quit is queued after the send returns; a quit posted before exec starts still runs
            // once the loop begins, so the loop cannot wait forever.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        // The join happens only after the loop ends, so the thread is finished and no longer uses
        // the references.
        worker.join();
        progress.close();
    } catch (const std::exception& error) {
        Dialogs().Error(kErrorCaption, QString::fromUtf8(error.what()));
        return false;
    }
    // Success and failure are both told with the archive's message, and the notice is added only
    // on success.
    if (outcome.Stored())
        Dialogs().Information(kCaption,
                              outcome.Message + (notice.isEmpty() ? QString() : QStringLiteral("\n\n") + notice));
    else
        Dialogs().Error(kErrorCaption, outcome.Message);
    return outcome.Stored();
}

} // namespace ArchiveCommands
