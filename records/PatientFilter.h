// What the patient register's filter panel asks of the patient list: the state of its controls turned into
// the arguments of TBDPolycyte::ListPatients, and the texts of the labels over the list.
#pragma once

#include <QString>
#include <cstdint>

// The arguments of ListPatients that the filter decides.
struct TPatientListArguments {
    QString name;
    std::int32_t status = 1;
    std::int32_t prontuario = 0;
    QString cpf;
    QString sex;
};

struct TPatientFilter {
    bool on = false;                  // "Pacientes [Filtro=ON]"
    bool searchByCpf = false;         // the search key button reads "CPF" (else "Prontuário")
    QString searchText;               // the handbook/CPF search box
    QString name;                     // the "Nome" search box
    bool active = true;               // "Ativo"
    bool inactive = false;            // "Inativo"
    bool male = true;                 // "M"
    bool female = true;               // "F"

    // The list arguments: with the filter OFF the active patients only, whatever the panel holds.
    TPatientListArguments Arguments() const;
};

// 0 inactive only, 1 active only, 2 all, 3 nobody.
std::int32_t StatusSelector(bool active, bool inactive);
// "" both sexes, "M" or "F" one of them, "N" (nobody) when neither box is checked.
QString SexSelector(bool male, bool female);
// The handbook number of a search text; 0 (no condition) for anything that is not a whole number.
std::int32_t HandbookNumber(const QString& text);

// "Pacientes [Filtro=ON]" or "Pacientes [Filtro=OFF]".
QString PatientFilterCaption(bool on);
// "Nenhum Paciente", "1 Pacientes", "N Pacientes".
QString PatientCountText(int count);
// "N Medicos Listados" for more than one, else "N Medico Listado".
QString DoctorCountText(int count);
