// The values of the system configuration dialog's pages "Canais", "Captura", "Dados da Clínica" and "Segurança" as
// texts: what the settings hold, whether the typed texts differ from it, and writing them back after every one has
// been checked. (The page "Integração" has values of its own, in IntegrationValues.)
#pragma once

#include <QString>
#include <array>
#include <optional>

class TBIniSettings;

// The fields of the dialog, in the order the change check compares them.
enum class TConfigurationField {
    MainCamChannel,
    AuxCamChannel,
    NCAverage,
    NCStdDev,
    Tolerance,
    MaxCaptures,
    ClinicName,
    ClinicAddress,
    ClinicPhone,
    IdleMinutes
};
inline constexpr int kConfigurationFieldCount = 10;

struct TConfigurationTexts {
    std::array<QString, kConfigurationFieldCount> Fields;

    QString& operator[](TConfigurationField field) { return Fields[static_cast<int>(field)]; }
    const QString& operator[](TConfigurationField field) const { return Fields[static_cast<int>(field)]; }
    bool operator==(const TConfigurationTexts&) const = default;
};

// A field the settings cannot take, with the sentence that says why.
struct TConfigurationProblem {
    TConfigurationField Field;
    QString Message;
};

// The largest maximum of captures that counts as a change; a larger one is left out of the change check.
inline constexpr int kMaxCapturesCounted = 300;

// The values as the dialog shows them: the channels (as 8-bit values), the maximum of captures and the minutes
// before the idle lock as whole numbers, average, deviation and tolerance with two decimals, the clinic texts as
// stored.
TConfigurationTexts StoredConfiguration(const TBIniSettings& settings);

// True at the first field whose text differs from the stored one. The maximum of captures counts only when
// its number is at most 300; a text that is not a whole number counts as a change (saving then refuses it).
bool HasChanges(const TConfigurationTexts& typed, const TConfigurationTexts& stored);

// True when the maximum of captures is a whole number, the only text on which its own change handler acts.
bool IsWholeNumber(const QString& text);

// The first field the settings cannot take, or nothing when all can: the channels must be whole numbers
// from 0 to 255, the maximum of captures from 1 to 65535, the three decimals numbers in the current decimal
// separator, the minutes before the idle lock from 1 to 480, and no text may hold a line break.
std::optional<TConfigurationProblem> CheckConfiguration(const TConfigurationTexts& typed);

// Checks every field first and writes nothing when one is wrong (returning that one); otherwise writes the
// values in the dialog's order and returns nothing. A failing write of the file itself throws.
std::optional<TConfigurationProblem> SaveConfiguration(TBIniSettings& settings, const TConfigurationTexts& typed);

// The caption of a field's label, as the message names it ("Câmera Principal", "Média", ...).
QString ConfigurationFieldName(TConfigurationField field);
