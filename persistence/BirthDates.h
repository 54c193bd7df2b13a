// The age and birth-date rules shared by the examination window, the stored-examination loader and the
// report: whole years between two dates written dd/mm/yyyy, and the plausibility of a typed birth date.
#pragma once

#include <QString>
#include <cstdint>

// Whole years from the birth date to the reference date (both dd/mm/yyyy; an empty reference means today),
// one less before the birthday of the reference year, modulo 256. Throws EConvertError for a text that is not
// a date.
std::uint8_t AgeInYears(const QString& birthDate, const QString& referenceDate);

// True for a text dd/mm/yyyy whose day is at most 29 in February and at most 31 otherwise, whose month is
// 1..12 and whose year lies strictly between 120 years ago and this year. Not a calendar check: 31/04 passes.
bool IsValidBirthDate(const QString& text);
