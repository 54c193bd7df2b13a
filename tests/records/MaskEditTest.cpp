// Masked edit boxes as the operator uses them: typing into the Qt mask and reading the value handed on.
#include "MaskEdit.h"
#include "PhoneEdit.h"
#include "QtPrinters.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds a masked box, shows and focuses it, and puts the cursor at the first place so the keys
// fill the mask from its start; it returns what Value() hands on, not the text on screen.
QString Typed(const char* mask, const char* keys)
{
    TMaskEdit edit(QStringLiteral("Mke"), QString::fromUtf8(mask));
    edit.show();
    edit.setFocus();
    edit.setCursorPosition(0);
    QTest::keyClicks(&edit, QString::fromUtf8(keys));
    return edit.Value();
}

// The middle field of each mask decides what is handed on: with 0 only the typed digits come back
// ("52998224725"), with 1 the separators stay ("05111980" becomes "05/11/1980"). Typing nothing
// hands on an empty string under either setting.
TEST(MaskEditTest, TypedDigitsAreHandedOnAsTheMaskSays)
{
    struct TCase {
        const char* mask;
        const char* keys;
        const char* value;
    };
    const TCase cases[] = {
        {"###.###.###-##;0;_", "52998224725", "52998224725"},
        {"###.###.###-##;0;_", "", ""},
        {"!99/99/0000;1;_", "05111980", "05/11/1980"},
        {"!99/99/0000;1;_", "", ""},
        {"#####-###;1;_", "01234567", "01234-567"},
        {"9999999999;1; ", "123", "123       "}, // unfilled places are handed on as blanks
        {"###.###.###-##;0;_", "abc", ""},       // letters do not enter a digit mask
    };
    // The mask and keys are streamed on failure so a broken case can be told apart from the
    // others.
    for (const TCase& c : cases)
        EXPECT_EQ(Typed(c.mask, c.keys), QString::fromUtf8(c.value)) << c.mask << " " << c.keys;
}

// SetValue followed by displayText and Value checks both directions: a digits-only CPF is shown as
// "529.982.247-25" yet read back as digits, and an empty phone shows its blank places "(__)
// ____-____" while Value stays empty.
TEST(MaskEditTest, StoredValuesComeBackUnchanged)
{
    struct TCase {
        const char* mask;
        const char* value;
        const char* shown;
    };
    const TCase cases[] = {
        {"###.###.###-##;0;_", "52998224725", "529.982.247-25"},
        {"!99/99/0000;1;_", "05/11/1980", "05/11/1980"},
        {"(##) ####-####;1;_", "(11) 2345-6789", "(11) 2345-6789"},
        {"#####-###;1;_", "01234-567", "01234-567"},
        {"(##) ####-####;1;_", "", "(__) ____-____"},
    };
    for (const TCase& c : cases) {
        TMaskEdit edit(QStringLiteral("Mke"), QString::fromUtf8(c.mask));
        edit.SetValue(QString::fromUtf8(c.value));
        EXPECT_EQ(edit.displayText(), QString::fromUtf8(c.shown)) << c.mask;
        EXPECT_EQ(edit.Value(), QString::fromUtf8(c.value)) << c.mask;
    }
}

// Telephone boxes take landlines (8 digits) and mobiles (9 digits) whole, as typed or as stored.
TEST(PhoneEditTest, LandlinesAndMobilesAreKeptWhole)
{
    struct TCase {
        const char* typed;
        const char* shown;
    };
    const TCase cases[] = {
        {"1123456789", "(11) 2345-6789"},       {"21987654321", "(21) 98765-4321"},
        {"(21) 98765-4321", "(21) 98765-4321"}, {"(11) 2345-6789", "(11) 2345-6789"},
        {"2", "(2"},                            {"219876", "(21) 9876"},
        {"2198765", "(21) 9876-5"},             {"219876543210", "(21) 98765-4321"}, // no twelfth digit
        {"", ""},                               {"abc", ""},
    };
    // Each case checks the static Layout and then the same text typed key by key, so formatting as
    // stored and formatting while typing must agree. For example "2198765" lays out as "(21)
    // 9876-5", and a twelfth digit is dropped.
    for (const TCase& c : cases) {
        EXPECT_EQ(TPhoneEdit::Layout(QString::fromUtf8(c.typed)), QString::fromUtf8(c.shown)) << c.typed;
        // A fresh box for each case keeps text from earlier cases from piling up.
        TPhoneEdit edit(QStringLiteral("Mke"));
        edit.show();
        edit.setFocus();
        QTest::keyClicks(&edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.shown)) << "typed " << c.typed;
    }
}

} // namespace
