// The patient's lines of the examination window's header, read from the database, and the patient's age.
#pragma once

#include <QDate>
#include <QString>
#include <cstdint>

class TDataModule1;

struct TPatientHeader {
    bool Found = false;
    QString Name;
    QDate BirthDate; // null when the patient has none
    QString Sex;
    std::int32_t Prontuario = 0;
};

// The patient of that id, read on the data module's scratch query; Found is false when there is no such
// patient. Statement errors reach the caller (EDatabaseError).
TPatientHeader ReadPatientHeader(TDataModule1& dataModule, std::int32_t patientId);

// Whole years from the birth date to the day: the difference of the years, less one before the birthday of
// that year. 0 without a birth date or for a birth date after the day; at most 255.
std::uint8_t AgeOn(const QDate& birthDate, const QDate& day);
