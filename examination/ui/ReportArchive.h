// The report of a stored examination as it leaves the workstation: loaded once with its patient, written as a
// PDF, wrapped as a DICOM object and sent to the hospital's archive. The window, the browser and
// polycyte-report all go through here.
#pragma once

#include "DicomImage.h"
#include "DicomReport.h"
#include "ExamUids.h"
#include "PacsSender.h"
#include "PatientHeader.h"
#include "Records.h"
#include "ReportContent.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

class TDataModule1;

struct TStoredReport {
    TExame Exam;
    TPatientHeader Patient;
    TReportBuild Build; // the report as the review prints it
    QStringList PictureRefusals; // stored pictures refused for leading outside the examination's folder
    QImage WholeFrame;           // the whole captured frame kept beside the pictures; null when it is not there
    TSealCheck Seal;             // of a signed examination: whether what is printed and sent is what was signed
    // What the archive's objects are made of: the stored content and pictures, the signature and the addenda. The
    // objects keep their instance UIDs while it stays the same and get new ones when it changes.
    QByteArray Revision;
    // What the UIDs of its DICOM objects are made from (see ObjectUids), and why they cannot be, when they cannot:
    // then no DICOM object of it is written, while the report itself prints as ever.
    ExamUids::TParts UidParts;
    QString UidProblem;
};

// One DICOM object of an examination written for the archive.
struct TArchiveObject {
    DicomObject::TObject Kind = DicomObject::TObject::Report;
    QString Caption; // for the operator: "relatório", "imagem completa", "região analisada"
    QString File;
    DicomObject::TIdentity Ids;
};

namespace ReportArchive {

// Loads the stored examination of that id with its patient, checks its seal when it is signed (a broken one is
// recorded in the audit trail and its warning takes the signature line's place) and fills its report, printed at
// printedAt. Throws EPolycyteError when the examination is not stored or its counts cannot be read; statement
// errors reach the caller.
TStoredReport Load(TDataModule1& dataModule, std::int32_t id, const QDateTime& printedAt);

// The report's file name with the given extension (".pdf", ".dcm"): patient, eye, date and time.
QString FileName(const TStoredReport& report, const QString& extension);

// The pictures the report misses (its files could not be read), named in a message; empty when it has both.
QString MissingPicturesText(const TStoredReport& report);
// Why the report may not be written as a DICOM object nor sent (a signed examination whose content is no longer
// what was signed), in the operator's words; empty when it may.
QString SealRefusal(const TStoredReport& report);

// What the DICOM object says of the examination: the patient, the study, the eye, the clinic of the report.
DicomReport::TInfo DicomInfo(const TStoredReport& report, const QString& uidRoot, const QDateTime& createdAt);

// The report's PDF as it leaves the workstation: the signed PDF kept with a signed examination that has no addenda
// and whose seal holds (so the archive holds what the doctor signed), otherwise the report painted now (with who
// signed and the addenda, when there are, or the broken seal's warning).
QByteArray ArchivedPdf(const TStoredReport& report);
// Whether ArchivedPdf gives the signed PDF kept with the examination (readable, seal intact, no addenda).
bool UsesSignedPdf(const TStoredReport& report);

// Writes the report (ArchivedPdf) as a DICOM object into path. The error text when the report misses a picture, its
// seal is broken, a text cannot be carried or the file cannot be written (nothing is written then), else empty.
QString WriteDicom(const TStoredReport& report, const QString& path, const QString& uidRoot);
// The same around the report's PDF as it was already written (signed, say), so that the object carries those
// very bytes.
QString WriteDicom(const TStoredReport& report, const QByteArray& pdf, const QString& path, const QString& uidRoot);

// The root the examination's objects are numbered under, uidRoot being the clinic's ([PACS] uidRoot, empty when it
// has none): the root its objects first went out with; for an examination stored before the database had its own
// number and not sent since, the clinic's root or else the DICOM library's, as then; for any other, the clinic's
// root, or else the library's followed by this database's number, so two clinics never give the same UIDs.
QString UidRoot(const TStoredReport& report, const QString& uidRoot);

// The UIDs of one of the examination's objects: in the study its objects went out with, else the order's study (or
// one derived from the root and the examination's id), the same on every send while the content stays the same.
DicomObject::TIdentity ObjectUids(const TStoredReport& report, const QString& uidRoot, DicomObject::TObject object);

// Keeps the root and the study of the examination's objects in the database before any goes out (see ExamUids),
// unless it has them already, and puts what is kept into report, so that every later object of it, on any
// workstation and whatever the clinic's root is then, has the same study and series. Throws EPolycyteError when the
// report's identifiers cannot be made (UidProblem), EDatabaseError when they cannot be kept.
void KeepUids(TDataModule1& dataModule, TStoredReport& report, const QString& uidRoot);

// The examination's figures as the images' comments carry them, in the process's decimal separator.
QString FiguresText(const TExame& exam);

// Writes every object of the examination: the report (around pdf) into reportPath and, beside it (its name with
// " - imagem" and " - regiao"), the whole frame and the analysed region with its drawing as images, with the pixel
// spacing of the calibration (mm per pixel; 0 leaves it out). An examination whose whole frame is not kept has its
// report written alone, and notice says why. The error text (nothing is left written then), else empty.
QString WriteObjects(const TStoredReport& report, const QByteArray& pdf, const QString& reportPath,
                     const QString& uidRoot, double pixelSpacingMm, QList<TArchiveObject>& objects,
                     QString* notice = nullptr);

// Sends the objects one by one to the archive of the settings, calling progress before each with its number (from
// 1), the count and its caption; stops at the first that is not stored and returns its outcome, else the outcome
// naming how many went.
PacsSender::TOutcome SendObjects(const QList<TArchiveObject>& objects, const TPacsSettings& pacs,
                                 const std::function<void(int, int, const QString&)>& progress = {});

// Writes every object of the examination into a temporary folder and sends them to the archive of the settings.
PacsSender::TOutcome Send(const TStoredReport& report, const QByteArray& pdf, const TPacsSettings& pacs,
                          double pixelSpacingMm);

} // namespace ReportArchive
