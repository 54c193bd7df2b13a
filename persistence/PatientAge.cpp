/*
 * Computes ages from dates and checks typed birth dates. The text overload parses through
 * NumberFormat and then defers to the QDate one, and PatientAgeAt reads the stored birth date
 * before doing the same. DateOf and NumberOf turn NumberFormat's exceptions into an empty value.
 */
#include "PatientAge.h"

#include "NumberFormat.h"
#include "PolycyteError.h"
#include "UfrmDataModule.h"

#include <algorithm>

namespace {

std::optional<QDate> DateOf(const QString& text)
{
    try {
        return NumberFormat::StrToDate(text);
    } catch (const EPolycyteError&) {
        return std::nullopt;
    }
}

std::optional<int> NumberOf(const QString& text)
{
    try {
        return static_cast<int>(NumberFormat::StrToInt(text));
    } catch (const EPolycyteError&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<std::uint8_t> AgeInYears(const QDate& birthDate, const QDate& referenceDate)
{
    if (!birthDate.isValid() || !referenceDate.isValid())
        return std::nullopt;
    // Born on the 15th of June, with the reference on the 14th of June 24 years later, the years
    // give 24. The birthday is still to come, so the age is 23.
    int age = referenceDate.year() - birthDate.year();
    if (birthDate.month() > referenceDate.month() ||
        (birthDate.month() == referenceDate.month() && birthDate.day() > referenceDate.day()))
        --age;
    return static_cast<std::uint8_t>(std::clamp(age, 0, 255));
}

std::optional<std::uint8_t> AgeInYears(const QString& birthDate, const QString& referenceDate)
{
    const std::optional<QDate> birth = DateOf(birthDate);
    // Only a blank reference means today; a reference that is not blank but cannot be read gives
    // no age.
    const std::optional<QDate> reference =
        referenceDate.trimmed().isEmpty() ? std::optional<QDate>(QDate::currentDate()) : DateOf(referenceDate);
    if (!birth || !reference)
        return std::nullopt;
    return AgeInYears(*birth, *reference);
}

std::optional<std::uint8_t> PatientAgeAt(TDataModule1& dataModule, std::int32_t patientId, const QDate& day)
{
    TQuery& query = dataModule.Lookup(QStringLiteral("SELECT PAC_NASCIMENTO FROM PACIENTE WHERE PAC_ID = :patientID"),
                                      {{QStringLiteral("patientID"), patientId}});
    // A missing patient and a null birth date both leave an invalid QDate, which AgeInYears turns
    // into no value.
    const QDate birth = query.Eof() ? QDate() : query.FieldByName(QStringLiteral("PAC_NASCIMENTO")).toDate();
    // Closing frees the module's scratch query for the next Lookup.
    query.Close();
    return AgeInYears(birth, day);
}

bool IsValidBirthDate(const QString& text)
{
    // The parts are read at fixed positions: "15/06/1980" gives day "15", month "06" and year
    // "1980"; the separators themselves are never checked.
    const std::optional<int> day = NumberOf(text.left(2));
    const std::optional<int> month = NumberOf(text.mid(3, 2));
    const std::optional<int> year = NumberOf(text.mid(6));
    if (!day || !month || !year || *day < 0)
        return false;
    const int currentYear = QDate::currentDate().year();
    // Both bounds are strict: in year Y, only years Y-119 through Y-1 pass.
    const bool plausibleYear = currentYear - 120 < *year && *year < currentYear;
    if (*month == 2)
        return *day <= 29 && plausibleYear;
    return *day <= 31 && *month >= 1 && *month <= 12 && plausibleYear;
}
