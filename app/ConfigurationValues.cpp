/*
 * Converts between the configuration dialog's typed texts and the stored settings.
 * StoredConfiguration formats stored values as texts, HasChanges compares typed texts with stored
 * ones, CheckConfiguration returns the first field out of range with an operator message, and
 * SaveConfiguration writes fields only after that check passes. NumberFormat's EConvertError is
 * turned into an empty optional or false.
 */
#include "ConfigurationValues.h"

#include "NumberFormat.h"
#include "PolycyteError.h"
#include "UBIniSettings.h"

#include <cstdint>

namespace {

using F = TConfigurationField;

// Decimal settings are shown with two places, so a stored 112.5 appears as "112.50".
QString TwoDecimals(double value) { return NumberFormat::FormatFloat(QStringLiteral("0.00"), value); }

// The whole number in the text when it lies in [min, max].
std::optional<std::int64_t> WholeNumberIn(const QString& text, std::int64_t min, std::int64_t max)
{
    // Text that is not a whole number and a value outside the range both give the empty result.
    try {
        const std::int64_t value = NumberFormat::StrToInt(text);
        if (value >= min && value <= max)
            return value;
    } catch (const EConvertError&) {
    }
    return std::nullopt;
}

bool IsDecimal(const QString& text)
{
    try {
        // Any text that parses counts, whatever its value; the number itself is dropped.
        NumberFormat::StrToFloat(text);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

// Wraps the field's name in double quotes for the messages, so Média becomes "Média".
QString Quoted(F field) { return QStringLiteral("\"") + ConfigurationFieldName(field) + QStringLiteral("\""); }

} // namespace

QString ConfigurationFieldName(TConfigurationField field)
{
    switch (field) {
    case F::MainCamChannel:
        return QStringLiteral("Câmera Principal");
    case F::AuxCamChannel:
        return QStringLiteral("Câmera Secundária");
    case F::NCAverage:
        return QStringLiteral("Média");
    case F::NCStdDev:
        return QStringLiteral("D.P.");
    case F::Tolerance:
        return QStringLiteral("Tolerância");
    case F::MaxCaptures:
        return QStringLiteral("Nº máximo de capturas");
    case F::ClinicName:
        return QStringLiteral("Nome");
    case F::ClinicAddress:
        return QStringLiteral("Endereço");
    case F::ClinicPhone:
        return QStringLiteral("Telefone");
    case F::IdleMinutes:
        return QStringLiteral("Bloquear a sessão após");
    }
    // Reached only for a value outside the listed enumerators, and gives an empty name.
    return QString();
}

TConfigurationTexts StoredConfiguration(const TBIniSettings& settings)
{
    TConfigurationTexts texts;
    texts[F::MainCamChannel] = QString::number(static_cast<std::uint8_t>(settings.GetMainCamChannel()));
    texts[F::AuxCamChannel] = QString::number(static_cast<std::uint8_t>(settings.GetAuxCamChannel()));
    texts[F::NCAverage] = TwoDecimals(settings.GetNCAverage());
    texts[F::NCStdDev] = TwoDecimals(settings.GetNCStdDev());
    texts[F::Tolerance] = TwoDecimals(settings.GetTolerance());
    texts[F::MaxCaptures] = QString::number(settings.GetMaxFrames());
    texts[F::ClinicName] = settings.GetClinicName();
    texts[F::ClinicAddress] = settings.GetClinicAddress();
    texts[F::ClinicPhone] = settings.GetClinicPhone();
    texts[F::IdleMinutes] = QString::number(settings.GetIdleMinutes());
    return texts;
}

// Any text StrToInt parses into 64 bits passes, with no further range.
bool IsWholeNumber(const QString& text) { return WholeNumberIn(text, INT64_MIN, INT64_MAX).has_value(); }

bool HasChanges(const TConfigurationTexts& typed, const TConfigurationTexts& stored)
{
    // The comparison is on text, so "112.5" differs from a stored "112.50".
    for (F field : {F::MainCamChannel, F::AuxCamChannel, F::NCAverage, F::NCStdDev, F::Tolerance, F::MaxCaptures,
                    F::ClinicName, F::ClinicAddress, F::ClinicPhone, F::IdleMinutes}) {
        // Equal texts are no change for any field, and any other field that differs counts at
        // once.
        if (typed[field] == stored[field])
            continue;
        if (field != F::MaxCaptures)
            return true;
        // A typed maximum that is not a whole number, or is not above kMaxCapturesCounted, counts
        // as a change; only a whole number above it is ignored.
        const std::optional<std::int64_t> captures = WholeNumberIn(typed[field], INT64_MIN, INT64_MAX);
        if (!captures || *captures <= kMaxCapturesCounted)
            return true;
        // A larger maximum is left out, and the clinic fields are still compared.
    }
    return false;
}

// Fields are checked in a fixed order and the first failure is returned, so each call reports at
// most one problem.
std::optional<TConfigurationProblem> CheckConfiguration(const TConfigurationTexts& typed)
{
    // The channels and the maximum are stored in 8 and 16 bits: a number outside them would be written cut
    // down to another camera or another maximum, so it is refused rather than wrapped.
    for (F field : {F::MainCamChannel, F::AuxCamChannel}) {
        // For example, "256", "-1" and "abc" fail, while "0" and "255" pass.
        if (!WholeNumberIn(typed[field], 0, UINT8_MAX))
            return TConfigurationProblem{field, QStringLiteral("O valor de %1 não é válido: digite o número do canal, "
                                                               "um número inteiro de 0 a 255.")
                                                    .arg(Quoted(field))};
    }
    for (F field : {F::NCAverage, F::NCStdDev, F::Tolerance}) {
        // Only parsing is checked: any value of average, deviation or tolerance passes.
        if (!IsDecimal(typed[field]))
            return TConfigurationProblem{
                field, QStringLiteral("O valor de %1 não é um número: digite só algarismos, com \"%2\" como "
                                      "separador decimal.")
                           .arg(Quoted(field), QString(NumberFormat::DecimalSeparator()))};
    }
    // At least one capture: a maximum of 0 would leave every capture refused, and the message says so.
    if (!WholeNumberIn(typed[F::MaxCaptures], 1, UINT16_MAX))
        return TConfigurationProblem{F::MaxCaptures,
                                     QStringLiteral("O valor de %1 não é válido: digite um número inteiro de 1 a 300.")
                                         .arg(Quoted(F::MaxCaptures))};
    for (F field : {F::ClinicName, F::ClinicAddress, F::ClinicPhone}) {
        // TBIniSettings decides whether the clinic texts can be written.
        if (!TBIniSettings::IsWritableText(typed[field]))
            return TConfigurationProblem{
                field, QStringLiteral("O valor de %1 não pode ter quebras de linha nem caracteres de controle.")
                           .arg(Quoted(field))};
    }
    // The idle time must be a whole number of minutes from 1 to 480.
    if (!WholeNumberIn(typed[F::IdleMinutes], 1, 480))
        return TConfigurationProblem{F::IdleMinutes,
                                     QStringLiteral("O valor de %1 não é válido: digite os minutos sem uso, um número "
                                                    "inteiro de 1 a 480.")
                                         .arg(Quoted(F::IdleMinutes))};
    return std::nullopt;
}

std::optional<TConfigurationProblem> SaveConfiguration(TBIniSettings& settings, const TConfigurationTexts& typed)
{
    // A problem leaves the settings untouched, because no setter runs before the whole check
    // passes.
    if (std::optional<TConfigurationProblem> problem = CheckConfiguration(typed))
        return problem;
    // StrToInt cannot throw here and the casts cannot wrap, because CheckConfiguration accepted
    // each text within its stored width.
    settings.SetMainCamChannel(static_cast<std::uint8_t>(NumberFormat::StrToInt(typed[F::MainCamChannel])));
    settings.SetAuxCamChannel(static_cast<std::uint8_t>(NumberFormat::StrToInt(typed[F::AuxCamChannel])));
    settings.SetNCAverage(NumberFormat::StrToFloat(typed[F::NCAverage]));
    settings.SetNCStdDev(NumberFormat::StrToFloat(typed[F::NCStdDev]));
    settings.SetTolerance(NumberFormat::StrToFloat(typed[F::Tolerance]));
    settings.SetMaxFrames(static_cast<std::uint16_t>(NumberFormat::StrToInt(typed[F::MaxCaptures])));
    settings.SetClinicName(typed[F::ClinicName]);
    settings.SetClinicAddress(typed[F::ClinicAddress]);
    settings.SetClinicPhone(typed[F::ClinicPhone]);
    // The running idle lock takes the new time once the dialog tells the main window it saved.
    settings.SetIdleMinutes(static_cast<int>(NumberFormat::StrToInt(typed[F::IdleMinutes])));
    // An empty result means every field was written.
    return std::nullopt;
}
