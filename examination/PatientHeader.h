// The patient's lines of the examination window's header, read from the database.
#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>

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

// "Idade :40" (a new examination), with unit "Idade : 40 Anos" (a stored one), or "Idade : desconhecida" for
// a patient without a birth date.
QString AgeCaption(std::optional<std::uint8_t> age, bool unit);
