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

} // namespace

bool SaveDicom(TDataModule1& dataModule, std::int32_t id)
{
    if (!ActionAudit::Allowed(dataModule, TRight::Report))
        return false;
    try {
        const TStoredReport report = ReportArchive::Load(dataModule, id, QDateTime::currentDateTime());
        if (const QString missing = ReportArchive::MissingPicturesText(report); !missing.isEmpty()) {
            Dialogs().Error(kErrorCaption, missing);
            return false;
        }
        const QString suggested = QDir(OfferedReportFolder()).filePath(ReportArchive::FileName(report, QStringLiteral(".dcm")));
        const QString path =
            Dialogs().SaveFileName(QStringLiteral("Salvar DICOM"), suggested, QStringLiteral("DICOM (*.dcm)"));
        if (path.isEmpty())
            return false;
        if (!ActionAudit::Permit(dataModule, std::nullopt,
                                 AuditEntry(QStringLiteral("dicom"), QStringLiteral("EXAME"), report.Exam.ID,
                                            report.Exam.PacienteID, QDir::toNativeSeparators(path)),
                                 QStringLiteral("Salvar DICOM")))
            return false;
        const QString uidRoot = IniSettings ? IniSettings->GetPacs().uidRoot : QString();
        if (const QString error = ReportArchive::WriteDicom(report, path, uidRoot); !error.isEmpty()) {
            Dialogs().Error(kErrorCaption, error);
            return false;
        }
        Dialogs().Information(kCaption, QStringLiteral("Relatório gravado em DICOM:\n") + path);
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
    PacsSender::TOutcome outcome;
    try {
        const TPacsSettings pacs = IniSettings ? IniSettings->GetPacs() : TPacsSettings();
        if (pacs.host.trimmed().isEmpty()) {
            Dialogs().Error(kErrorCaption, QStringLiteral("Nenhum PACS configurado: informe o endereço do arquivo em "
                                                          "[PACS] host no arquivo de configuração."));
            return false;
        }
        // The object is made here: painting the report needs the thread that owns the fonts and charts.
        const TStoredReport report = ReportArchive::Load(dataModule, id, QDateTime::currentDateTime());
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("relatorio.dcm"));
        if (const QString error = ReportArchive::WriteDicom(report, file, pacs.uidRoot); !error.isEmpty()) {
            Dialogs().Error(kErrorCaption, error);
            return false;
        }
        if (!ActionAudit::Permit(dataModule, std::nullopt,
                                 AuditEntry(QStringLiteral("pacs"), QStringLiteral("EXAME"), report.Exam.ID,
                                            report.Exam.PacienteID,
                                            QStringLiteral("%1 em %2:%3").arg(pacs.calledAE, pacs.host).arg(pacs.port)),
                                 QStringLiteral("Enviar ao PACS")))
            return false;
        QProgressDialog progress(
            QStringLiteral("Enviando o relatório ao PACS %1 (%2:%3)...").arg(pacs.calledAE, pacs.host).arg(pacs.port),
            QString(), 0, 0, parent);
        progress.setObjectName(QStringLiteral("dlgPacsProgress"));
        progress.setWindowTitle(QStringLiteral("Enviar ao PACS"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        progress.show();
        // The archive may take up to its timeout to answer: the send runs on a thread of its own while the
        // window keeps painting.
        QEventLoop loop;
        std::thread worker([&] {
            outcome = PacsSender::Send(pacs, file);
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        worker.join();
        progress.close();
    } catch (const std::exception& error) {
        Dialogs().Error(kErrorCaption, QString::fromUtf8(error.what()));
        return false;
    }
    if (outcome.Stored())
        Dialogs().Information(kCaption, outcome.Message);
    else
        Dialogs().Error(kErrorCaption, outcome.Message);
    return outcome.Stored();
}

} // namespace ArchiveCommands
