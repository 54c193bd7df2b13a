// The content of the printed report of a saved examination: every text, figure, chart series and picture of
// its one A4 page, made from the examination record, what the examination window shows and the clinic's
// settings. The page is laid out by the report painter.
#pragma once

#include "ExamResults.h"
#include "Fixation.h"
#include "Records.h"
#include "ResultsSummary.h"
#include "UBSeriesPlot.h"

#include <QDateTime>
#include <QImage>
#include <QString>

struct TReportContent {
    QString PatientName;     // qrlPatientName
    QString PatientInfo;     // qrlPatientInfo: record number, birth date and age at the examination
    QString DoctorLine;      // qrlDoctorName: "Resp.: <name> - CRM: <crm>"
    QString ExaminationDate; // qrlExaminationData: "<date> - <time>"
    QString Eye;             // qrlEyeValue: "OD" or "OS"
    QString Fixation;        // qrlFixationValue: "0 (Central)", "6h", "2h (N)"
    QString FramesUsed;      // qrlImgsQttyValue
    TResultsSummary Figures; // the figures as the results page shows them
    QString Diagnosis;
    QString Observations;
    QString ClinicName;
    QString ClinicAddress;
    QString ClinicPhone; // "Tel.: <phone>"
    QString PrintTime;   // qrl_Print_Time: "<date> - <time>" of printing (beyond the printable width)
    TChartData Charts;
    QImage Cropped;   // the report frame's cut-out without the overlay; may be null
    QImage Processed; // and with it; may be null
};

// What a report is made from.
struct TReportSources {
    TExame Exam;           // the saved or stored record: date, time, record number, age at the examination
    TExamResults Results;  // the results rebuilt from the record, for the charts
    TResultsSummary Shown; // the results page's texts
    QString PatientName;
    QString BirthDate; // as the window shows it (dd/mm/yyyy), possibly empty
    QString DoctorName;
    QString DoctorCRM;
    TFixation Fixation;
    std::uint8_t Eye = 0;
    QString Diagnosis;
    QString Observations;
    QImage Cropped;
    QImage Processed;
    QString ClinicName;
    QString ClinicAddress;
    QString ClinicPhone;
    QDateTime PrintedAt;
};

struct TReportBuild {
    TReportContent Content;
    // False when the birth date is not plausible: the density chart is left empty and the operator is told so.
    bool DensityPlotted = false;
};

inline const QString kNoDensityMessage = QStringLiteral(
    "Não será possível plotar o gráfico de densidade até que uma data de nascimento válida seja inserida!");

// Fills the report: the texts, the charts (the density point at the patient's age on the day of printing)
// and the two pictures.
TReportBuild FillReport(const TReportSources& sources);

// The results a stored record stands for: its frame count and figures (the thickness is not stored among
// them and stays 0).
TExamResults ResultsOfRecord(const TExame& exam);

// The sources of a stored examination's report as the review shows it: the record's figures formatted as the
// results page shows them, its texts, eye and fixation, and the two pictures read from the files the record
// names, found below this workstation's image root when stored by one that mounts it elsewhere (a missing
// file leaves its picture empty). The clinic comes from the loaded settings, if any.
TReportSources StoredReportSources(const TExame& exam, const QString& patientName, const QString& birthDate,
                                   const QDateTime& printedAt);

// The PDF file name of a report: "<patient> - <eye> - <yyyy-mm-dd> <hhmmss>.pdf" from the examination's date
// and time, with characters that cannot stand in a file name (path separators among them) replaced by "_".
QString ReportFileName(const QString& patientName, std::uint8_t eye, const QString& date, const QString& time);
