/*
 * Reads one patient's name, birth date, sex and record number for the examination header, and
 * words the age caption with or without a unit.
 */
#include "PatientHeader.h"

#include "UfrmDataModule.h"

TPatientHeader ReadPatientHeader(TDataModule1& dataModule, std::int32_t patientId)
{
    TQuery& query = dataModule.Lookup(
        QStringLiteral(
            "select PAC_NOME, PAC_NASCIMENTO, PAC_SEXO, PAC_PRONTUARIO from PACIENTE where PAC_ID = :patientID"),
        {{QStringLiteral("patientID"), patientId}});
    TPatientHeader header;
    // Only the first row is read. With no row, the header keeps its defaults and Found stays
    // false.
    if (!query.Eof()) {
        header.Found = true;
        header.Name = query.FieldByName(QStringLiteral("PAC_NOME")).toString();
        header.BirthDate = query.FieldByName(QStringLiteral("PAC_NASCIMENTO")).toDate();
        header.Sex = query.FieldByName(QStringLiteral("PAC_SEXO")).toString();
        header.Prontuario = query.FieldByName(QStringLiteral("PAC_PRONTUARIO")).toInt();
    }
    // The scratch query is closed once the fields are copied into the header.
    query.Close();
    return header;
}

QString AgeCaption(std::optional<std::uint8_t> age, bool unit)
{
    if (!age)
        return QStringLiteral("Idade : desconhecida");
    // A stored examination reads "Idade : 40 Anos", a new one "Idade :40".
    if (unit)
        return QStringLiteral("Idade : ") + QString::number(*age) + QStringLiteral(" Anos");
    return QStringLiteral("Idade :") + QString::number(*age);
}
