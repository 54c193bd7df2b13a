// The content of the printed report of a saved examination: every text, figure, chart series and picture of
// its one A4 page, made from the stored record, the patient's stored row and the clinic's settings, the same
// on the first print, every reprint, the PDF and the DICOM object. The page is laid out by the report painter.
#pragma once

#include "ExamResults.h"
#include "ExamSignatures.h"
#include "Fixation.h"
#include "MeasurementGuard.h"
#include "PatientHeader.h"
#include "Records.h"
#include "ResultsSummary.h"
#include "UBSeriesPlot.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

struct TReportContent {
    QString PatientName;     // qrlPatientName
    QString PatientInfo;     // qrlPatientInfo: record number, stored birth date and age on the examination day
    QString DoctorLine;      // qrlDoctorName: "Resp.: <name> - CRM: <crm>"
    QString ExaminationDate; // qrlExaminationData: "<date> - <time>"
    QString Eye;             // qrlEyeValue: "OD" or "OS"
    QString Fixation;        // qrlFixationValue: "0 (Central)", "6h", "2h (N)"
    QString FramesUsed;      // qrlImgsQttyValue
    TResultsSummary Figures; // the figures as the results page shows them
    QString MeasurementWarning; // too few cells or too wide a precision, printed under the figures; else empty
    // The figures of the cells traced along their borders, printed under the figures ("Por bordas") when the clinic
    // prints them ([ANALYSIS] tracedFigures) and the record has them; else empty.
    QString TracedLine;
    QString Diagnosis;
    QString Observations;
    QString ClinicName;
    QString ClinicAddress;
    QString ClinicPhone; // "Tel.: <phone>"
    QString PrintTime;   // qrl_Print_Time: "<date> - <time>" of printing (beyond the printable width)
    // A signed examination: "Laudo assinado digitalmente por <name> em <date> às <time>" (with what an old seal
    // does not vouch for), under the texts; when the content is no longer what was signed, the warning that says
    // what changed instead, and SealBroken; else empty. Its addenda, oldest first, each "<date> <time> - <author>:
    // <text>", on a page of their own.
    QString SignatureLine;
    bool SealBroken = false;
    QStringList Addenda;
    TChartData Charts;
    QImage Cropped;   // the report frame's cut-out without the overlay; may be null
    QImage Processed; // and with it; may be null
};

// What a report is made from: the stored record and the patient's stored row, the two pictures of the stored
// files, the clinic of the settings. Nothing comes from a window.
struct TReportSources {
    TExame Exam;            // as the loader reads it: figures, texts, eye, fixation, doctor's name and CRM
    TPatientHeader Patient; // name and birth date as the register holds them
    QImage Cropped;
    QImage Processed;
    QStringList PictureRefusals; // stored picture paths refused for leading outside the examination's folder
    QString ClinicName;
    QString ClinicAddress;
    QString ClinicPhone;
    QDateTime PrintedAt;
    TMeasurementLimits Limits; // the clinic's limits of a trustworthy density
    TSealCheck Seal;           // of a signed examination: its seal as checked against the above
    bool TracedFigures = true; // print the traced figures ([ANALYSIS] tracedFigures)
};

struct TReportBuild {
    TReportContent Content;
    // False when the patient's age is unknown: the density chart is left empty and the operator is told so.
    bool DensityPlotted = false;
};

inline const QString kNoDensityMessage = QStringLiteral(
    "Não será possível plotar o gráfico de densidade até que uma data de nascimento válida seja inserida!");

// Fills the report: the texts and figures as the results page shows the record, the charts (the density point
// at the patient's age on the examination day, whenever it is printed) and the two pictures.
TReportBuild FillReport(const TReportSources& sources);

// Why a stored picture that exists could not be read: this user may not read it (the file's owner and group are
// named), or it is not a picture.
QString UnreadablePictureText(const QString& path);

// The sources of a stored examination's report: the record, the patient, and the two pictures read from the
// files the record names, found below this workstation's image root when stored by one that mounts it
// elsewhere (a missing file, or one outside the examination's own picture folder, leaves its picture empty; the
// latter is named in PictureRefusals, as is a file that exists but cannot be read). The clinic comes from the
// loaded settings, if any.
TReportSources StoredReportSources(const TExame& exam, const TPatientHeader& patient, const QDateTime& printedAt);

// The patient's age on the examination day of the record (today for a record not saved yet); unknown without
// a birth date.
std::optional<std::uint8_t> AgeOnExaminationDay(const TExame& exam, const QDate& birthDate);

// The PDF file name of a report: "<patient> - <eye> - <yyyy-mm-dd> <hhmmss>.pdf" from the examination's date
// and time, with characters that cannot stand in a file name (path separators among them) replaced by "_".
QString ReportFileName(const QString& patientName, std::uint8_t eye, const QString& date, const QString& time);
// The same for a report's content (its patient, eye, and examination date and time).
QString ReportFileName(const TReportContent& content);
