#include "PatientHeader.h"

#include "UfrmDataModule.h"

#include <algorithm>

TPatientHeader ReadPatientHeader(TDataModule1& dataModule, std::int32_t patientId)
{
    TQuery& query = dataModule.qryOperation;
    query.Close();
    query.Clear();
    query.SQL = {QStringLiteral("select PAC_NOME, PAC_NASCIMENTO, PAC_SEXO, PAC_PRONTUARIO from PACIENTE"),
                 QStringLiteral("where PAC_ID = :patientID")};
    query.ParamByName(QStringLiteral("patientID"), patientId);
    dataModule.Open(query);
    TPatientHeader header;
    if (query.Eof())
        return header;
    header.Found = true;
    header.Name = query.FieldByName(QStringLiteral("PAC_NOME")).toString();
    header.BirthDate = query.FieldByName(QStringLiteral("PAC_NASCIMENTO")).toDate();
    header.Sex = query.FieldByName(QStringLiteral("PAC_SEXO")).toString();
    header.Prontuario = query.FieldByName(QStringLiteral("PAC_PRONTUARIO")).toInt();
    query.Close();
    return header;
}

std::uint8_t AgeOn(const QDate& birthDate, const QDate& day)
{
    if (!birthDate.isValid() || !day.isValid() || birthDate > day)
        return 0;
    int age = day.year() - birthDate.year();
    if (birthDate.month() > day.month() || (birthDate.month() == day.month() && birthDate.day() > day.day()))
        --age;
    return static_cast<std::uint8_t>(std::clamp(age, 0, 255));
}
