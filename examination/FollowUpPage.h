// The content of the follow-up's printed page: the patient, both eyes' tables and rates and the clinic, as
// plain data the page painter lays out.
#pragma once

#include "FollowUp.h"
#include "FollowUpStore.h"

#include <QDateTime>
#include <QString>

inline const QString kFollowUpTitle = QStringLiteral("Evolução do endotélio");

struct TFollowUpPage {
    QString PatientName;
    QString PatientInfo; // "Prontuário : <n> - Dt. Nasc. : <date>" (the date left out when not stored)
    TFollowUp FollowUp;
    QString ClinicName;
    QString ClinicAddress;
    QString ClinicPhone; // "Tel.: <phone>"
    QString PrintTime;   // "Impresso em <date> - <time>"
};

// The page of that patient's follow-up; the clinic comes from the loaded settings, if any.
TFollowUpPage FollowUpPageOf(const FollowUpStore::TPatientHeader& patient, const TFollowUp& followUp,
                             const QDateTime& printedAt);

// The PDF file name of a follow-up page: "<patient> - Evolução - <yyyy-mm-dd>.pdf", with characters that
// cannot stand in a file name replaced by "_".
QString FollowUpFileName(const QString& patientName, const QDate& day);
