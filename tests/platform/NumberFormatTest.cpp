/*
 * Checks the program's number, date and time conversions against the process-wide decimal
 * separator. Formatting runs each pattern under both separators. Parsing accepts only numbers
 * written with the separator currently set, and each refused text raises EConvertError quoting the
 * input. Integers parse strictly, and dates and times use the fixed dd/MM/yyyy and HH:mm:ss texts.
 * The fixture's guard restores whatever separator a test changed.
 */
#include "NumberFormat.h"
#include "PolycyteError.h"
#include "ProcessStateGuards.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Each test sets the process's separator as it needs; the guard puts the previous one back.
class NumberFormatTest : public ::testing::Test {
protected:
    // The guard is built before each test body and destroyed after it, so a separator set inside
    // one test never reaches the next.
    TDecimalSeparatorScope FSeparator;
};

TEST_F(NumberFormatTest, FormatsEachPatternUnderEitherSeparator)
{
    struct TCase {
        const char* pattern;
        double value;
        const char* dot;
        const char* comma;
    };
    // Each case is formatted under the dot and then under the comma, and the two expected texts
    // differ only in the separator.
    const TCase cases[] = {
        {"0.00", 112.456, "112.46", "112,46"},
        {"0.00", 0.125, "0.12", "0,12"}, // an exact half rounds to even
        {"0.00", 0.375, "0.38", "0,38"},
        {"0.00", -0.001, "0.00", "0,00"}, // no "-0.00"
        {"0.00", -2.5, "-2.50", "-2,50"},
        {"0.0000", 0.08321, "0.0832", "0,0832"},
        {"0.000000", 0.0014, "0.001400", "0,001400"},
        {"00", 5, "05", "05"},
        {"00", 123, "123", "123"},
        {"00", -5, "-05", "-05"},
        {"#000", 7, "007", "007"},
        {"#000", 2512.6, "2513", "2513"},
    };
    for (const TCase& c : cases) {
        NumberFormat::SetDecimalSeparator(QLatin1Char('.'));
        EXPECT_EQ(NumberFormat::FormatFloat(QLatin1String(c.pattern), c.value), QLatin1String(c.dot))
            << c.pattern << " " << c.value;
        NumberFormat::SetDecimalSeparator(QLatin1Char(','));
        EXPECT_EQ(NumberFormat::FormatFloat(QLatin1String(c.pattern), c.value), QLatin1String(c.comma))
            << c.pattern << " " << c.value;
    }
}

TEST_F(NumberFormatTest, ParsesOnlyNumbersWrittenWithTheCurrentSeparator)
{
    NumberFormat::SetDecimalSeparator(QLatin1Char(','));
    EXPECT_DOUBLE_EQ(NumberFormat::StrToFloat(QStringLiteral("112,5")), 112.5);
    EXPECT_DOUBLE_EQ(NumberFormat::StrToFloat(QStringLiteral(" -0,35 ")), -0.35);
    // An exponent is accepted along with the comma: 1,5e2 is 150.
    EXPECT_DOUBLE_EQ(NumberFormat::StrToFloat(QStringLiteral("1,5e2")), 150.0);
    EXPECT_DOUBLE_EQ(NumberFormat::StrToFloat(QStringLiteral("7")), 7.0);

    // Under a comma separator, a dot, a grouping space, a second separator, a lone separator,
    // trailing letters and the words for not-a-number and infinity are all refused; each message
    // must quote the text exactly as given.
    for (const char* bad : {"0.001400", "", "error", "1,2,3", "12a", "1 000", "nan", "inf", ","}) {
        try {
            NumberFormat::StrToFloat(QString::fromUtf8(bad));
            ADD_FAILURE() << "accepted '" << bad << "'";
        } catch (const EConvertError& error) {
            EXPECT_TRUE(error.Message().contains(QLatin1Char('\'') + QString::fromUtf8(bad) + QLatin1Char('\'')))
                << error.what();
        }
    }
}

TEST_F(NumberFormatTest, ParsesIntegersStrictly)
{
    EXPECT_EQ(NumberFormat::StrToInt(QStringLiteral("300")), 300);
    EXPECT_EQ(NumberFormat::StrToInt(QStringLiteral("-12")), -12);
    EXPECT_EQ(NumberFormat::StrToInt(QStringLiteral(" +4 ")), 4);
    // A decimal point, hexadecimal, a value past int's range and non-ASCII digits are all refused.
    for (const char* bad : {"1.5", "", "error", "0x10", "99999999999999999999", "١٢"})
        EXPECT_THROW(NumberFormat::StrToInt(QString::fromUtf8(bad)), EConvertError) << bad;
}

TEST_F(NumberFormatTest, DatesAndTimesTravelAsFixedTexts)
{
    EXPECT_EQ(NumberFormat::DateToStr(QDate(2026, 3, 7)), QStringLiteral("07/03/2026"));
    // The leap day parses only in a leap year; single-digit days or months, out-of-range days,
    // blanks and year-first order are refused.
    EXPECT_EQ(NumberFormat::StrToDate(QStringLiteral("29/02/2024")), QDate(2024, 2, 29));
    EXPECT_EQ(NumberFormat::TimeToStr(QTime(9, 5, 3)), QStringLiteral("09:05:03"));
    EXPECT_EQ(NumberFormat::StrToTime(QStringLiteral("23:59:59")), QTime(23, 59, 59));
    for (const char* bad : {"29/02/2023", "7/3/2026", "32/01/2026", "  /  /    ", "2026-03-07"})
        EXPECT_THROW(NumberFormat::StrToDate(QString::fromUtf8(bad)), EConvertError) << bad;
    // Hours run from 00 to 23 and must have two digits.
    for (const char* bad : {"24:00:00", "9:05:03", ""})
        EXPECT_THROW(NumberFormat::StrToTime(QString::fromUtf8(bad)), EConvertError) << bad;
}

} // namespace
