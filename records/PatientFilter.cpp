/*
 * Turns the patient filter's check boxes and texts into list query arguments, and builds the
 * patient window's caption and count texts. With the filter off, Arguments returns default
 * arguments.
 */
#include "PatientFilter.h"

#include <limits>

TPatientListArguments TPatientFilter::Arguments() const
{
    TPatientListArguments result;
    if (!on)
        return result;
    result.name = name;
    // The search text goes either to cpf or, converted, to prontuario, never to both.
    if (searchByCpf)
        result.cpf = searchText;
    else
        result.prontuario = HandbookNumber(searchText);
    result.status = StatusSelector(active, inactive);
    result.sex = SexSelector(male, female);
    return result;
}

std::int32_t StatusSelector(bool active, bool inactive)
{
    // Both boxes checked give 2, active only gives 1, inactive only gives 0, and neither gives 3.
    if (active && inactive)
        return 2;
    if (active)
        return 1;
    if (inactive)
        return 0;
    return 3;
}

QString SexSelector(bool male, bool female)
{
    // Both sexes give an empty text, and neither gives "N".
    if (male && female)
        return QString();
    if (male)
        return QStringLiteral("M");
    if (female)
        return QStringLiteral("F");
    return QStringLiteral("N");
}

std::int32_t HandbookNumber(const QString& text)
{
    bool ok = false;
    // " 123 " gives 123, while "12a" or an empty text gives 0.
    const qlonglong value = text.trimmed().toLongLong(&ok);
    // A number beyond the column's range matches no record either way; 0 keeps the list unfiltered as the
    // text is not a record number at all.
    if (!ok || value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
        return 0;
    return static_cast<std::int32_t>(value);
}

QString PatientFilterCaption(bool on)
{
    return on ? QStringLiteral("Pacientes [Filtro=ON]") : QStringLiteral("Pacientes [Filtro=OFF]");
}

QString PatientCountText(int count)
{
    // Zero has its own wording, and any other count takes the plural.
    if (count == 0)
        return QStringLiteral("Nenhum Paciente");
    return QString::number(count) + QStringLiteral(" Pacientes");
}

QString DoctorCountText(int count)
{
    // Only counts above 1 take the plural, so 0 reads "0 Medico Listado".
    return QString::number(count) + (count > 1 ? QStringLiteral(" Medicos Listados") : QStringLiteral(" Medico Listado"));
}
