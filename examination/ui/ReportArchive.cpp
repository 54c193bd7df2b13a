#include "ReportArchive.h"

#include "ImageStore.h"
#include "NumberFormat.h"
#include "PolycyteError.h"
#include "ReportPainter.h"
#include "UDExamination.h"

#include <QBuffer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace ReportArchive {

TStoredReport Load(TDataModule1& dataModule, std::int32_t id, const QDateTime& printedAt)
{
    TStoredReport report;
    if (!TDExamination(dataModule).LoadExamination(id, report.Exam))
        throw EPolycyteError(TDExamination::NotFoundText(id));
    report.Patient = ReadPatientHeader(dataModule, report.Exam.PacienteID);
    const TReportSources sources = StoredReportSources(report.Exam, report.Patient, printedAt);
    report.Build = FillReport(sources);
    report.PictureRefusals = sources.PictureRefusals;
    return report;
}

QString FileName(const TStoredReport& report, const QString& extension)
{
    QString name = ReportFileName(report.Patient.Name, static_cast<std::uint8_t>(report.Exam.Olho & 0xFF),
                                  report.Exam.Data, report.Exam.Hora);
    name.chop(4); // ".pdf"
    return name + extension;
}

QString MissingPicturesText(const TStoredReport& report)
{
    // A picture refused for leading outside its folder is named as such: nothing of it is embedded.
    if (!report.PictureRefusals.isEmpty())
        return QStringLiteral("O relatório do exame %1 não pode ser arquivado:\n").arg(report.Exam.ID) +
               report.PictureRefusals.join(QLatin1Char('\n'));
    QStringList missing;
    if (report.Build.Content.Cropped.isNull())
        missing << (report.Exam.ImgCropOrig.isEmpty() ? QStringLiteral("(sem nome)") : report.Exam.ImgCropOrig);
    if (report.Build.Content.Processed.isNull())
        missing << (report.Exam.ImgCropProc.isEmpty() ? QStringLiteral("(sem nome)") : report.Exam.ImgCropProc);
    if (missing.isEmpty())
        return {};
    return QStringLiteral("O relatório do exame %1 não pode ser arquivado: falta(m) a(s) imagem(ns)\n")
               .arg(report.Exam.ID) +
           missing.join(QLatin1Char('\n'));
}

DicomReport::TInfo DicomInfo(const TStoredReport& report, const QString& uidRoot, const QDateTime& createdAt)
{
    const TExame& exam = report.Exam;
    DicomReport::TInfo info;
    info.PatientName = report.Patient.Name;
    info.PatientId = QString::number(exam.Prontuario);
    info.BirthDate = report.Patient.BirthDate;
    info.Sex = report.Patient.Sex;
    try {
        info.StudyDate = exam.Data.isEmpty() ? QDate() : NumberFormat::StrToDate(exam.Data);
        info.StudyTime = exam.Hora.isEmpty() ? QTime() : NumberFormat::StrToTime(exam.Hora);
    } catch (const EConvertError&) {
        // A stored date the loader wrote itself is always readable; an unreadable one is left out.
    }
    info.StudyId = QString::number(exam.ID);
    info.LeftEye = exam.Olho == 1;
    info.Institution = report.Build.Content.ClinicName;
    info.UidRoot = uidRoot;
    info.CreatedAt = createdAt;
    info.Software = exam.Software;
    return info;
}

QByteArray ArchivedPdf(const TStoredReport& report)
{
    const TExame& exam = report.Exam;
    if (exam.Assinado() && exam.Adendos.isEmpty()) {
        QFile file(ImageStore::Locate(exam.PdfAssinado, ImageStore::WorkstationRoot(), exam.ID));
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    WriteReportPdf(report.Build.Content, pdf);
    return pdf.data();
}

QString WriteDicom(const TStoredReport& report, const QString& path, const QString& uidRoot)
{
    if (const QString missing = MissingPicturesText(report); !missing.isEmpty())
        return missing;
    return WriteDicom(report, ArchivedPdf(report), path, uidRoot);
}

QString WriteDicom(const TStoredReport& report, const QByteArray& pdf, const QString& path, const QString& uidRoot)
{
    if (const QString missing = MissingPicturesText(report); !missing.isEmpty())
        return missing;
    return DicomReport::Write(DicomInfo(report, uidRoot, QDateTime::currentDateTime()), pdf, path);
}

PacsSender::TOutcome Send(const TStoredReport& report, const QByteArray& pdf, const TPacsSettings& pacs)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return {PacsSender::TResult::Failed, QStringLiteral("Não foi possível criar uma pasta temporária.")};
    const QString file = folder.filePath(QStringLiteral("relatorio.dcm"));
    if (const QString error = WriteDicom(report, pdf, file, pacs.uidRoot); !error.isEmpty())
        return {PacsSender::TResult::BadFile, error};
    return PacsSender::Send(pacs, file);
}

} // namespace ReportArchive
