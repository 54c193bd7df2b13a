/*
 * Converts numbers, dates and times to text and back. FormatFloat reduces a restricted pattern to
 * a count of integer digits and a count of decimals, prints the absolute value with std::to_chars
 * in fixed notation, then joins sign, padded integer part, separator and fraction. The parsers
 * check the whole trimmed text with a regex before std::from_chars converts it. The separator is a
 * plain global, read by the short FormatFloat and by StrToFloat, so changing it affects every
 * later conversion.
 */
#include "NumberFormat.h"

#include "PolycyteError.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <string>

namespace NumberFormat {

namespace {

QChar gSeparator = QLatin1Char('.');

struct TPattern {
    int minIntegerDigits = 1;
    int decimals = 0;
};

TPattern ParsePattern(const QString& pattern)
{
    TPattern result;
    const qsizetype dot = pattern.indexOf(QLatin1Char('.'));
    const QString integerPart = dot < 0 ? pattern : pattern.left(dot);
    // For example, "#000" gives 3 integer digits and no decimals, "0.00" gives 1 and 2, and "#"
    // gives 0.
    result.minIntegerDigits = static_cast<int>(integerPart.count(QLatin1Char('0')));
    result.decimals = dot < 0 ? 0 : static_cast<int>(pattern.mid(dot + 1).count(QLatin1Char('0')));
    // Compiled once: long exports format hundreds of thousands of numbers.
    static const QRegularExpression known(QStringLiteral("^#*0*(\\.0+)?$"));
    // The counts are taken first, but an invalid pattern such as "0,00" or "" throws here before
    // they are used.
    const bool valid = !pattern.isEmpty() && known.match(pattern).hasMatch();
    if (!valid)
        throw EPolycyteError(QStringLiteral("Formato numérico desconhecido: '%1'").arg(pattern));
    return result;
}

[[noreturn]] void ThrowNotANumber(const QString& text, const char* what)
{
    throw EConvertError(QStringLiteral("'%1' não é %2 válido").arg(text, QString::fromUtf8(what)));
}

} // namespace

QChar DecimalSeparator() { return gSeparator; }

void SetDecimalSeparator(QChar separator) { gSeparator = separator; }

QString FormatFloat(const QString& pattern, double value) { return FormatFloat(pattern, value, gSeparator); }

QString FormatFloat(const QString& pattern, double value, QChar separator)
{
    const TPattern format = ParsePattern(pattern);
    if (!std::isfinite(value))
        throw EConvertError(QStringLiteral("Valor numérico inválido para formatar"));

    // 400 chars holds the 309 integer digits of the largest finite double with room for decimals;
    // a result that does not fit throws just below.
    char buffer[400];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed, format.decimals);
    if (error != std::errc())
        throw EConvertError(QStringLiteral("Valor numérico grande demais para formatar"));
    const QString digits = QString::fromLatin1(buffer, end - buffer);
    QString integerPart = digits.section(QLatin1Char('.'), 0, 0);
    const QString fraction = digits.section(QLatin1Char('.'), 1);

    // Pattern "#.00" with 0.5 prints "0.50", the lone zero is dropped, and the result is ".50".
    if (format.minIntegerDigits == 0 && integerPart == QLatin1String("0"))
        integerPart.clear(); // a "#" pattern shows no lone leading zero
    // Pads but never truncates: "00" turns 7 into "07" and leaves 123 as "123".
    integerPart = integerPart.rightJustified(format.minIntegerDigits, QLatin1Char('0'));

    // A value that rounds to zero is shown without a sign.
    static const QRegularExpression nonZero(QStringLiteral("[1-9]"));
    // Formatting -0.001 with "0.00" prints the digits "0.00", which has no nonzero digit, so the
    // result is "0.00" and not "-0.00"; signbit also covers -0.0.
    const bool negative = std::signbit(value) && digits.contains(nonZero);
    QString text = negative ? QStringLiteral("-") : QString();
    text += integerPart;
    if (format.decimals > 0)
        text += separator + fraction;
    return text;
}

double StrToFloat(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QString sep = QRegularExpression::escape(QString(gSeparator));
    // The separator is escaped because '.' is a regex metacharacter. With ',' set, "12", "12,",
    // ",5" and "1,5e3" pass, while "1.5" and grouped thousands do not.
    const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+(%1[0-9]*)?|%1[0-9]+)([eE][+-]?[0-9]+)?$").arg(sep));
    if (!number.match(trimmed).hasMatch())
        ThrowNotANumber(text, "um número");

    // Validated above: at most one separator, which becomes the '.' that from_chars reads.
    std::string plain = QString(trimmed).replace(gSeparator, QLatin1Char('.')).toStdString();
    // from_chars does not take a leading '+', so it is removed; a '-' is left for from_chars to
    // read.
    if (plain.front() == '+')
        plain.erase(0, 1);
    double value = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // An exponent out of range, such as "1e999", sets an error and throws.
    if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value))
        ThrowNotANumber(text, "um número");
    return value;
}

std::int64_t StrToInt(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Compiled once per thread: whole numbers are read often (every ";" count, every setting).
    static thread_local const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    if (!wholeNumber.match(trimmed).hasMatch())
        ThrowNotANumber(text, "um número inteiro");
    std::string plain = trimmed.toStdString();
    if (plain.front() == '+')
        plain.erase(0, 1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // More than the int64 range, for example 20 digits, sets result_out_of_range and throws.
    if (error != std::errc() || end != plain.data() + plain.size())
        ThrowNotANumber(text, "um número inteiro");
    return value;
}

QString DateToStr(const QDate& date) { return date.toString(QStringLiteral("dd/MM/yyyy")); }

QString InvalidDateText() { return QStringLiteral("não é uma data válida"); }

QDate StrToDate(const QString& text)
{
    // The regex requires a two-digit day and month and a four-digit year; fromString then rejects
    // impossible days such as the 31st of a 30-day month.
    const QDate date = QRegularExpression(QStringLiteral("^[0-9][0-9]/[0-9][0-9]/[0-9]{4}$")).match(text).hasMatch()
                           ? QDate::fromString(text, QStringLiteral("dd/MM/yyyy"))
                           : QDate();
    if (!date.isValid())
        throw EConvertError(QStringLiteral("'%1' %2").arg(text, InvalidDateText()));
    return date;
}

QString TimeToStr(const QTime& time) { return time.toString(QStringLiteral("hh:mm:ss")); }

QTime StrToTime(const QString& text)
{
    // Hours above 23 pass the regex but give an invalid QTime, so "24:00:00" throws.
    const QTime time = QRegularExpression(QStringLiteral("^[0-9][0-9]:[0-9][0-9]:[0-9][0-9]$")).match(text).hasMatch()
                           ? QTime::fromString(text, QStringLiteral("hh:mm:ss"))
                           : QTime();
    if (!time.isValid())
        throw EConvertError(QStringLiteral("'%1' não é uma hora válida").arg(text));
    return time;
}

} // namespace NumberFormat
