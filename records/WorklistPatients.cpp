/*
 * Ties a worklist order to a patient in the register. The order's Patient ID is reduced to a
 * positive record number and looked up through the access layer, then matched, refused or stored
 * as a new patient. Folded gives the name comparison used to flag a match whose stored name
 * differs.
 */
#include "WorklistPatients.h"

#include "NumberFormat.h"
#include "UDataBasePolycyte.h"

#include <QLocale>
#include <algorithm>

namespace WorklistPatients {

namespace {

// The record number of a Patient ID: the register keeps an integer.
std::int32_t RecordNumber(const QString& patientId)
{
    const QString text = patientId.trimmed();
    // Only ASCII digits pass, so " 0123 " becomes 123 while "12A" or "-5" give 0. A digit run
    // beyond int range fails toInt and also gives 0, which the caller then refuses.
    if (text.isEmpty() || !std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return 0;
    bool ok = false;
    const int number = text.toInt(&ok);
    return ok ? number : 0;
}

TOutcome Refused(const QString& message) { return {TResult::Refused, 0, {}, false, message}; }

} // namespace

QString Folded(const QString& text)
{
    QString folded;
    // NFD decomposition splits an accented letter into a base letter and a mark, so dropping
    // non-spacing marks turns "José" into "Jose". Blanks are then collapsed before lower-casing,
    // e.g. "  JOSÉ  da Silva" gives "jose da silva".
    for (const QChar c : text.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing)
            folded += c;
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toLower(folded.simplified());
}

bool SameName(const QString& a, const QString& b) { return Folded(a) == Folded(b); }

TOutcome MatchOrRegister(TBDPolycyte& access, const TWorklistItem& item)
{
    const std::int32_t number = RecordNumber(item.PatientId);
    if (number <= 0)
        return Refused(QStringLiteral("O número do paciente na lista de trabalho (\"%1\") não é um número de "
                                      "prontuário deste posto. Cadastre o paciente em \"Cadastro de pacientes\".")
                           .arg(item.PatientId));
    if (const std::optional<TPaciente> stored = access.FindPatient(number)) {
        // Only Status 1 counts as active here. Any other value refuses before the name is
        // compared.
        if (stored->Status != 1)
            return Refused(QStringLiteral("O paciente de prontuário %1 está inativo no cadastro. Reative-o em "
                                          "\"Cadastro de pacientes\" para iniciar o exame.")
                               .arg(number));
        TOutcome matched{TResult::Matched, stored->ID, stored->Nome, false, {}};
        if (!SameName(stored->Nome, item.PatientName)) {
            matched.NameDiffers = true;
            matched.Message = QStringLiteral("O prontuário %1 pertence a \"%2\" no cadastro, mas a lista de trabalho "
                                             "o dá a \"%3\". O cadastro não foi alterado.")
                                  .arg(QString::number(number), stored->Nome, item.PatientName);
        }
        return matched;
    }
    TPaciente patient;
    // Only the record number, name, sex and birth date come from the order; every other field
    // keeps a default TPaciente's value.
    patient.Prontuario = QString::number(number);
    patient.Nome = item.PatientName;
    patient.Sexo = item.Sex;
    if (item.BirthDate.isValid())
        patient.Nascimento = NumberFormat::DateToStr(item.BirthDate);
    if (!access.SavePatient(patient)) {
        TOutcome refused = Refused(
            QStringLiteral("O paciente de prontuário %1 da lista de trabalho não pôde ser cadastrado.").arg(number));
        refused.Told = true;
        return refused;
    }
    return {TResult::Registered, patient.ID, patient.Nome, false, {}};
}

} // namespace WorklistPatients
