// The age and birth-date routines the examination window, the loader of stored examinations and the report
// share: whole years between two dates, a stored patient's age on a day, and the plausibility of a birth date.
#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>

class TDataModule1;

// Whole years from the birth date to the reference date: the difference of the years, less one while the
// birthday of the reference year is still to come. A birth after the reference gives 0 and an age beyond 255
// gives 255. No value when either date is null (a patient without a birth date has no known age).
std::optional<std::uint8_t> AgeInYears(const QDate& birthDate, const QDate& referenceDate);
// The same over dd/mm/yyyy texts; an empty reference means today. No value when a text is not a real date.
std::optional<std::uint8_t> AgeInYears(const QString& birthDate, const QString& referenceDate);

// The age on that day of the stored patient of that id, read on the data module's scratch query; no value when
// the patient has no birth date or does not exist. Statement errors reach the caller.
std::optional<std::uint8_t> PatientAgeAt(TDataModule1& dataModule, std::int32_t patientId, const QDate& day);

// The plausibility check of a typed birth date dd/mm/yyyy: day at most 29 in February and 31 otherwise, month
// 1..12, and a year after 120 years ago and before the current one. It checks each part on its own, so 00/05 and
// 31/04 pass; a text whose parts are not numbers fails.
bool IsValidBirthDate(const QString& text);
