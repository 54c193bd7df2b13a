// libFuzzer entry for the number conversions behind the settings: the first byte picks the decimal mark, the
// rest is a value as the file holds it. Either mark reads the same once normalised, a conversion that
// succeeds gives a number that survives formatting, and the "error" placeholder never reads as a number.
#include "NumberFormat.h"
#include "PolycyteError.h"
#include "UBIniSettings.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The marks a settings file may choose, and one it may not.
    static const char kMarks[] = {'.', ',', ';', '/', '_', '#'};
    const QChar mark = QLatin1Char(kMarks[data[0] % sizeof kMarks]);
    NumberFormat::SetDecimalSeparator(mark);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    const QString normal = TBIniSettings::NormalizeDecimal(text);
    Require(normal.size() == text.size());
    // With one mark in the text, the other mark in its place reads the same.
    if (text.count(QLatin1Char('.')) + text.count(QLatin1Char(',')) == 1 && !text.contains(mark)) {
        QString swapped = text;
        for (QChar& c : swapped)
            c = c == QLatin1Char('.') ? QLatin1Char(',') : c == QLatin1Char(',') ? QLatin1Char('.') : c;
        if (!swapped.contains(mark) && (mark == QLatin1Char('.') || mark == QLatin1Char(',')))
            Require(TBIniSettings::NormalizeDecimal(swapped) == normal);
    }

    try {
        const double value = NumberFormat::StrToFloat(normal);
        Require(!std::isnan(value));
        // Written as the settings write it and read again, a moderate value comes back to six decimals.
        if (std::fabs(value) < 1e6) {
            const double again = NumberFormat::StrToFloat(NumberFormat::FormatFloat(QStringLiteral("0.000000"), value));
            Require(std::fabs(again - value) <= 5.0001e-7);
        }
    } catch (const EConvertError&) {
    }
    try {
        const std::int64_t value = NumberFormat::StrToInt(normal);
        Require(NumberFormat::StrToInt(QString::number(value)) == value);
    } catch (const EConvertError&) {
    }
    bool placeholder = false;
    try {
        NumberFormat::StrToFloat(TBIniSettings::NormalizeDecimal(QStringLiteral("error")));
    } catch (const EConvertError&) {
        placeholder = true;
    }
    Require(placeholder);
    return 0;
}
