// The text rules of the access layer: taxpayer numbers, date texts, name capitals, the validation of the
// records and the error messages.
#include "UDataBasePolycyte.h"

#include "Dialogs.h"
#include "NumberFormat.h"

#include <QDate>
#include <QLocale>

namespace {

const QLocale kPortuguese(QLocale::Portuguese, QLocale::Brazil);

// Any character that is not an ASCII digit counts as 0, so a letter or a non-ASCII digit adds
// nothing to the check-digit sums.
int Digit(QChar c) { return c.isDigit() && c.unicode() < 128 ? c.digitValue() : 0; }

bool IsValidEmail(const QString& email)
{
    return (email.isEmpty() || (email.contains(QLatin1Char('@')) && email.contains(QLatin1Char('.')))) &&
           !email.contains(QLatin1Char(' '));
}

int CheckDigit(int sum)
{
    // A remainder under 2 gives check digit 0, otherwise 11 minus the remainder. For example, a
    // sum of 162 leaves 8 and gives 3.
    const int rest = sum % 11;
    return rest < 2 ? 0 : 11 - rest;
}

} // namespace

bool TBDPolycyte::IsValidCPF(const QString& text)
{
    // The text must have 11 characters once trimmed. The digits are still read at their positions
    // in the untrimmed text.
    if (text.trimmed().size() != 11 || text.size() < 11)
        return false;
    // 000.000.000-00 ... 999.999.999-99 pass the check digits but are no one's CPF.
    if (text.count(text[0]) == text.size())
        return false;
    int sum1 = 0;
    int sum2 = 0;
    // The first check digit weighs the nine digits by 10 down to 2, the second by 11 down to 3
    // plus twice the first check digit. For 11144477735, sum1 is 162, giving 3, and sum2 is 198 +
    // 6 = 204, giving 5, so the number passes.
    for (int i = 1; i <= 9; ++i) {
        const int d = Digit(text[i - 1]);
        sum1 += d * (11 - i);
        sum2 += d * (12 - i);
    }
    const int check1 = CheckDigit(sum1);
    const int check2 = CheckDigit(sum2 + 2 * check1);
    return text.mid(9, 1) == QString::number(check1) && text.mid(10, 1) == QString::number(check2);
}

bool TBDPolycyte::IsValidDate(const QString& text)
{
    if (text.size() != 10)
        return false;
    // The position is 1-based, so in(1, ...) reads text[0].
    const auto in = [&](int position, char low, char high) {
        const QChar c = text[position - 1];
        return c >= QLatin1Char(low) && c <= QLatin1Char(high);
    };
    // This checks only the dd/mm/yyyy shape and the ranges of single characters. 39/19/2020 is
    // shaped and is refused only by QDate below.
    const bool shaped = in(1, '0', '3') && in(2, '0', '9') && text[2] == QLatin1Char('/') && in(4, '0', '1') &&
                        in(5, '0', '9') && text[5] == QLatin1Char('/') && in(7, '0', '9') && in(8, '0', '9') &&
                        in(9, '0', '9') && in(10, '0', '9');
    if (!shaped)
        return false;
    const int year = text.mid(6, 4).toInt();
    // QDate rejects days the calendar lacks: 31/02/2020 fails, 29/02/2024 passes. The year check
    // refuses 0000.
    return year >= 1 && QDate::isValid(year, text.mid(3, 2).toInt(), text.left(2).toInt());
}

QString TBDPolycyte::CapitalizeName(const QString& text)
{
    // The whole text is lowered first, so capitals typed inside a word are lost.
    QString result = kPortuguese.toLower(text);
    for (qsizetype i = 0; i < result.size(); ++i) {
        if (i == 0 || result[i - 1] == QLatin1Char(' ')) {
            const QString upper = kPortuguese.toUpper(QString(result[i]));
            // The replacement is taken only when the upper case is a single character, so later
            // indices stay aligned with the text.
            if (upper.size() == 1) // keeps the length of the text
                result[i] = upper[0];
        }
    }
    // Particles stay small inside a name; a name that begins with one keeps its capital.
    static const QString particles[] = {QStringLiteral("Do "), QStringLiteral("Da "), QStringLiteral("De "),
                                        QStringLiteral("Dos"), QStringLiteral("Das")};
    // The scan starts at index 1, so a leading particle keeps its capital. For example, "MARIA DA
    // SILVA" becomes "Maria Da Silva", then "Da " at index 6 becomes "da".
    for (qsizetype i = 1; i + 3 <= result.size(); ++i) {
        for (const QString& particle : particles) {
            if (QStringView(result).mid(i, 3) == particle) {
                result[i] = QLatin1Char('d');
                break;
            }
        }
    }
    return result;
}

namespace {

// A birth date after today is a typing error (01/01/2030 would list the patient at age -3). Texts that are not
// dates are left to the conversion when the record is stored, which reports them with the same words.
bool IsFutureDate(const QString& text)
{
    if (!TBDPolycyte::IsValidDate(text))
        return false;
    return NumberFormat::StrToDate(text) > QDate::currentDate();
}

} // namespace

QStringList TBDPolycyte::ValidatePatient(TPaciente& patient)
{
    // All failing fields are collected, each prefixed " - " for InvalidPatientText. The trimmed
    // texts stay in the record even when the patient is refused.
    QStringList errors;
    patient.Prontuario = patient.Prontuario.trimmed();
    if (patient.Prontuario.isEmpty())
        errors << QStringLiteral(" - Número de Prontuário Inválido!");
    patient.Nome = patient.Nome.trimmed();
    if (patient.Nome.isEmpty())
        errors << QStringLiteral(" - Nome de Paciente Inválido!");
    // The CPF is checked as typed, not trimmed, and an empty CPF is allowed.
    if (!patient.CPF.isEmpty() && !IsValidCPF(patient.CPF))
        errors << QStringLiteral(" - Número de CPF Inválido!");
    if (patient.Orgao.size() > 6)
        errors << QStringLiteral(" - Orgão Expeditor deve ter no máximo 6 caracteres!");
    if (IsFutureDate(patient.Nascimento))
        errors << QStringLiteral(" - Data de Nascimento inválida!");
    patient.Email = patient.Email.trimmed();
    if (!IsValidEmail(patient.Email))
        errors << QStringLiteral(" - Email Inválido!");
    return errors;
}

QString TBDPolycyte::InvalidPatientText(const QStringList& errors)
{
    QString text = QStringLiteral("ERRO! DADO(S) INVÁLIDO(S)!\n\n");
    // Each line is the 1-based index formatted with the pattern "00", then the message and a
    // newline.
    for (int i = 0; i < errors.size(); ++i)
        text += NumberFormat::FormatFloat(QStringLiteral("00"), i + 1) + errors[i] + QLatin1Char('\n');
    return text;
}

QStringList TBDPolycyte::ValidateDoctor(TMedico& doctor)
{
    // The checks return at the first failure, in this order: CPF, name, title, CRM, issuing body,
    // birth date, email.
    if (!doctor.CPF.isEmpty() && !IsValidCPF(doctor.CPF))
        return {QStringLiteral("Número de CPF Inválido!")};
    doctor.Nome = doctor.Nome.trimmed();
    if (doctor.Nome.isEmpty())
        return {QStringLiteral("Nome de Medico Inválido!")};
    doctor.Sexo = kPortuguese.toUpper(doctor.Sexo.trimmed());
    const QString upperName = kPortuguese.toUpper(doctor.Nome);
    // A title is recognised anywhere in the upper-cased name, with or without the dot. Otherwise
    // the sex decides between "Dr. " and "Dra. ", and this prefix stays in the record even if a
    // later check fails.
    const bool titled = upperName.contains(QLatin1String("DR. ")) || upperName.contains(QLatin1String("DRA. ")) ||
                        upperName.contains(QLatin1String("DR ")) || upperName.contains(QLatin1String("DRA "));
    if (!titled) {
        if (doctor.Sexo == QLatin1String("M"))
            doctor.Nome.prepend(QStringLiteral("Dr. "));
        else if (doctor.Sexo == QLatin1String("F"))
            doctor.Nome.prepend(QStringLiteral("Dra. "));
        else
            return {QStringLiteral("Nome de Médico Inválido\nDigite o título ou selecione o sexo!")};
    }
    doctor.CRM = doctor.CRM.trimmed();
    if (doctor.CRM.isEmpty())
        return {QStringLiteral("CRM Inválido!")};
    if (doctor.Orgao.size() > 6)
        return {QStringLiteral("Orgão Expeditor deve ter no máximo 6 caracteres!")};
    if (IsFutureDate(doctor.Nascimento))
        return {QStringLiteral("Data de Nascimento inválida!")};
    doctor.Email = doctor.Email.trimmed();
    if (!IsValidEmail(doctor.Email))
        return {QStringLiteral("Email Inválido!")};
    return {};
}

void TBDPolycyte::ShowDatabaseError(TRecordKind kind, const QString& message)
{
    // This reads the digit right after the first underscore of the engine's message. No
    // underscore, nothing after it, or a non-digit gives 0, which falls to the unexpected text.
    const auto keyDigit = [&] {
        const qsizetype underscore = message.indexOf(QLatin1Char('_'));
        return underscore >= 0 && underscore + 1 < message.size() ? Digit(message[underscore + 1]) : 0;
    };
    const auto unexpected = [&] { return (QStringLiteral("ERRO Inesperado!\n") + message).left(150); };
    const bool keyViolation = message.contains(QLatin1String("violation of PRIMARY"));

    // Texts not matched below are the engine's message cut to 150 characters. An examination's
    // error is always shown this way.
    QString text = message.left(150);
    if (kind == TRecordKind::Patient) {
        if (keyViolation) {
            switch (keyDigit()) {
            case 3:
                text = QStringLiteral("ERRO! PRONTUÁRIO DUPLICADO!\n\nNão é Possível Cadastrar Prontuário Duplicado!");
                break;
            case 6:
                text = QStringLiteral("ERRO! CPF DUPLICADO!\n\nNão é Possível Cadastrar CPF Duplicado!");
                break;
            default:
                text = unexpected();
            }
        } else if (message.contains(QLatin1String("valid date")) || message.contains(NumberFormat::InvalidDateText())) {
            text = QStringLiteral("Data de Nascimento inválida!");
        }
    } else if (kind == TRecordKind::Doctor && keyViolation) {
        text = keyDigit() == 8 ? QStringLiteral("ERRO! CRM DUPLICADO!\n\nNão é Possível Cadastrar !") : unexpected();
    }
    Dialogs().Error(QStringLiteral("ERRO"), text);
}
