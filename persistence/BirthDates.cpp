/*
 * Computes whole-year ages and checks the plausibility of typed birth dates, both from texts
 * written dd/mm/yyyy; AgeInYears converts through NumberFormat::StrToDate, while IsValidBirthDate
 * reads the digits by position.
 */
#include "BirthDates.h"

#include "NumberFormat.h"

#include <QDate>

std::uint8_t AgeInYears(const QString& birthDate, const QString& referenceDate)
{
    const QDate reference =
        referenceDate.trimmed().isEmpty() ? QDate::currentDate() : NumberFormat::StrToDate(referenceDate);
    const QDate birth = NumberFormat::StrToDate(birthDate);
    int age = reference.year() - birth.year();
    // Birth 15/08/1980 and reference 10/08/2020: 2020 - 1980 = 40, the month is equal and 15 > 10,
    // so the age is 39.
    if (birth.month() > reference.month() || (birth.month() == reference.month() && birth.day() > reference.day()))
        --age;
    // A birth after the reference gives -1 here, which the mask turns into 255.
    return static_cast<std::uint8_t>(age & 0xFF);
}

bool IsValidBirthDate(const QString& text)
{
    bool dayOk = false, monthOk = false, yearOk = false;
    const int day = text.mid(0, 2).toInt(&dayOk);
    const int month = text.mid(3, 2).toInt(&monthOk);
    const int year = text.mid(6).toInt(&yearOk);
    if (!dayOk || !monthOk || !yearOk)
        return false;
    const int thisYear = QDate::currentDate().year();
    const bool yearInRange = thisYear - 120 < year && year < thisYear;
    if (month == 2)
        return day <= 29 && yearInRange;
    return day <= 31 && month >= 1 && month <= 12 && yearInRange;
}
