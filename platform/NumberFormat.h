// The one place where numbers, dates and times become text and back, under the process-wide decimal separator.
#pragma once

#include <QChar>
#include <QDate>
#include <QString>
#include <QTime>
#include <cstdint>

namespace NumberFormat {

// The decimal mark used by every conversion of the process; '.' until the settings set it.
QChar DecimalSeparator();
void SetDecimalSeparator(QChar separator);

// Formats a value with a decimal pattern: "0.0000", "0.00", "0.000000" (that many decimals), "00" and "#000"
// (at least that many integer digits, no decimals). Rounds the exact value to nearest, halves to even.
QString FormatFloat(const QString& pattern, double value);
// The same with a decimal mark of its own, for a file that keeps the mark it was written with.
QString FormatFloat(const QString& pattern, double value, QChar separator);

// Strict conversions: blanks around the text are allowed, anything else that is not a number in the
// current separator throws EConvertError naming the text.
double StrToFloat(const QString& text);
std::int64_t StrToInt(const QString& text);

// Dates travel as dd/mm/yyyy and times as hh:mm:ss; parsing accepts exactly those forms of a real date or
// time and throws EConvertError otherwise.
QString DateToStr(const QDate& date);
// The words of the error StrToDate raises, for callers that tell a bad date from other errors.
QString InvalidDateText();
QDate StrToDate(const QString& text);
QString TimeToStr(const QTime& time);
QTime StrToTime(const QString& text);

} // namespace NumberFormat
