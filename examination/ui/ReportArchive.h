// The report of a stored examination as it leaves the workstation: loaded once with its patient, written as a
// PDF, wrapped as a DICOM object and sent to the hospital's archive. The window, the browser and
// polycyte-report all go through here.
#pragma once

#include "DicomReport.h"
#include "PacsSender.h"
#include "PatientHeader.h"
#include "Records.h"
#include "ReportContent.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

class TDataModule1;

struct TStoredReport {
    TExame Exam;
    TPatientHeader Patient;
    TReportBuild Build; // the report as the review prints it
    QStringList PictureRefusals; // stored pictures refused for leading outside the examination's folder
};

namespace ReportArchive {

// Loads the stored examination of that id with its patient and fills its report, printed at printedAt.
// Throws EPolycyteError when the examination is not stored or its counts cannot be read; statement errors
// reach the caller.
TStoredReport Load(TDataModule1& dataModule, std::int32_t id, const QDateTime& printedAt);

// The report's file name with the given extension (".pdf", ".dcm"): patient, eye, date and time.
QString FileName(const TStoredReport& report, const QString& extension);

// The pictures the report misses (its files could not be read), named in a message; empty when it has both.
QString MissingPicturesText(const TStoredReport& report);

// What the DICOM object says of the examination: the patient, the study, the eye, the clinic of the report.
DicomReport::TInfo DicomInfo(const TStoredReport& report, const QString& uidRoot, const QDateTime& createdAt);

// The report's PDF as it leaves the workstation: the signed PDF kept with a signed examination that has no addenda
// (so the archive holds what the doctor signed), otherwise the report painted now (with who signed and the
// addenda, when there are).
QByteArray ArchivedPdf(const TStoredReport& report);

// Writes the report (ArchivedPdf) as a DICOM object into path. The error text when the report misses a picture, a text
// cannot be carried or the file cannot be written (nothing is written then), else empty.
QString WriteDicom(const TStoredReport& report, const QString& path, const QString& uidRoot);
// The same around the report's PDF as it was already written (signed, say), so that the object carries those
// very bytes.
QString WriteDicom(const TStoredReport& report, const QByteArray& pdf, const QString& path, const QString& uidRoot);

// Writes the report's PDF as a DICOM object into a temporary file and sends it to the archive of the settings.
PacsSender::TOutcome Send(const TStoredReport& report, const QByteArray& pdf, const TPacsSettings& pacs);

} // namespace ReportArchive
