// The logic under the record windows, without a screen: masks, filter arguments, row colours, label texts.
#include "QtPrinters.h"
#include "EditMask.h"
#include "FormControls.h"
#include "ListRowColours.h"
#include "PatientFilter.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

// Each case gives a mask of three parts split by ';' and the Qt input mask it must turn into. The
// second part, 0 or 1, alone decides KeepsLiterals. The third part becomes the Qt blank after ';'.
// For example, "!99/99/0000;1;_" drops the '!', swaps 9 and 0 to give "00/00/9999", and keeps "_"
// as the blank.
TEST(EditMaskTest, TranslatesToQtMasksWithTheSameBlank)
{
    struct TCase {
        const char* mask;
        const char* qt;
        bool keepsLiterals;
    };
    const TCase cases[] = {
        {"###.###.###-##;0;_", "###.###.###-##;_", false},
        {"!99/99/0000;1;_", "00/00/9999;_", true}, // optional digits are Qt's 0, required ones Qt's 9
        {"##/##/####;1;_", "##/##/####;_", true},
        {"(##) ####-####;1;_", "(##) ####-####;_", true},
        {"#####-###;1;_", "#####-###;_", true},
        {"9999999999;1; ", "0000000000; ", true},
        {"AB\\9;1;_", "\\A\\B\\9;_", true}, // Qt's own mask letters stay literals
    };
    for (const TCase& c : cases) {
        const TEditMask mask(QString::fromUtf8(c.mask));
        // The mask is streamed after each expectation so that a failure names the case that broke.
        EXPECT_EQ(mask.QtInputMask(), QString::fromUtf8(c.qt)) << c.mask;
        EXPECT_EQ(mask.KeepsLiterals(), c.keepsLiterals) << c.mask;
    }
}

// ValueOf drops the literals when the flag is 0 and keeps them when it is 1. Either way, a display
// with no typed character gives the empty string. Partly typed input shows the difference:
// "123.4__.___-__" with flag 0 gives "1234", with the blanks dropped too. "12/0_/____" with flag 1
// gives "12/0 /    ", where each blank becomes a space and the length stays 10.
TEST(EditMaskTest, ValueHandedOnFollowsTheFlagAndIsEmptyWhenNothingWasTyped)
{
    struct TCase {
        const char* mask;
        const char* shown;
        const char* value;
    };
    const TCase cases[] = {
        {"###.###.###-##;0;_", "529.982.247-25", "52998224725"},
        {"###.###.###-##;0;_", "___.___.___-__", ""},
        {"###.###.###-##;0;_", "123.4__.___-__", "1234"},
        {"!99/99/0000;1;_", "05/11/1980", "05/11/1980"},
        {"!99/99/0000;1;_", "__/__/____", ""},
        {"!99/99/0000;1;_", "12/0_/____", "12/0 /    "},
        {"(##) ####-####;1;_", "(11) 2345-6789", "(11) 2345-6789"},
        {"(##) ####-####;1;_", "(__) ____-____", ""},
        {"#####-###;1;_", "01234-567", "01234-567"},
        {"9999999999;1; ", "123       ", "123       "},
        {"9999999999;1; ", "          ", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TEditMask(QString::fromUtf8(c.mask)).ValueOf(QString::fromUtf8(c.shown)), QString::fromUtf8(c.value))
            << c.mask << " " << c.shown;
}

// DisplayOf works the other way. A bare value fills the mask's slots in order and the rest stay
// blank, so "1234" becomes "123.4__.___-__". A value that already carries the literals shows
// unchanged. Spaces in stored slots come back as the blank, so "  /  /    " becomes "__/__/____".
TEST(EditMaskTest, StoredValuesShowThroughTheMask)
{
    struct TCase {
        const char* mask;
        const char* value;
        const char* shown;
    };
    const TCase cases[] = {
        {"###.###.###-##;0;_", "52998224725", "529.982.247-25"},
        {"###.###.###-##;0;_", "529.982.247-25", "529.982.247-25"},
        {"###.###.###-##;0;_", "1234", "123.4__.___-__"},
        {"!99/99/0000;1;_", "05/11/1980", "05/11/1980"},
        {"!99/99/0000;1;_", "  /  /    ", "__/__/____"},
        {"(##) ####-####;1;_", "(11) 2345-6789", "(11) 2345-6789"},
        {"(##) ####-####;1;_", "1123456789", "(11) 2345-6789"},
        {"#####-###;1;_", "01234-567", "01234-567"},
        {"9999999999;1; ", "42", "42        "},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TEditMask(QString::fromUtf8(c.mask)).DisplayOf(QString::fromUtf8(c.value)), QString::fromUtf8(c.shown))
            << c.mask << " " << c.value;
}

// The four combinations of the two check boxes give the four status codes 0 to 3. SexSelector
// gives the empty string when both boxes are ticked, a single letter when one is ticked, and "N"
// when neither is.
TEST(PatientFilterTest, SelectorsFromTheCheckBoxes)
{
    EXPECT_EQ(StatusSelector(false, true), 0);
    EXPECT_EQ(StatusSelector(true, false), 1);
    EXPECT_EQ(StatusSelector(true, true), 2);
    EXPECT_EQ(StatusSelector(false, false), 3);
    EXPECT_EQ(SexSelector(true, true), QString());
    EXPECT_EQ(SexSelector(true, false), QStringLiteral("M"));
    EXPECT_EQ(SexSelector(false, true), QStringLiteral("F"));
    EXPECT_EQ(SexSelector(false, false), QStringLiteral("N"));
}

// Arguments() depends first on `on`. While it is false, the result is the fixed default (status 1,
// everything else empty or 0), whatever the other fields hold. Once it is on, inactive-only gives
// status 0 and the search text "123" becomes prontuario 123. With male cleared and the other sex
// box left as constructed, sex is "F".
TEST(PatientFilterTest, ArgumentsWithTheFilterOnAndOff)
{
    TPatientFilter filter;
    filter.name = QStringLiteral("ana");
    filter.searchText = QStringLiteral("123");
    filter.active = false;
    filter.inactive = true;
    filter.male = false;

    // OFF: the active patients, whatever the hidden panel holds.
    TPatientListArguments off = filter.Arguments();
    EXPECT_EQ(off.name, QString());
    EXPECT_EQ(off.status, 1);
    EXPECT_EQ(off.prontuario, 0);
    EXPECT_EQ(off.cpf, QString());
    EXPECT_EQ(off.sex, QString());

    filter.on = true;
    TPatientListArguments on = filter.Arguments();
    EXPECT_EQ(on.name, QStringLiteral("ana"));
    EXPECT_EQ(on.status, 0);
    EXPECT_EQ(on.prontuario, 123);
    EXPECT_EQ(on.cpf, QString());
    EXPECT_EQ(on.sex, QStringLiteral("F"));

    // searchByCpf sends the same text to cpf as text and sets prontuario back to 0, so only one of
    // the two is ever filled here.
    filter.searchByCpf = true;
    on = filter.Arguments();
    EXPECT_EQ(on.prontuario, 0);
    EXPECT_EQ(on.cpf, QStringLiteral("123"));
}

// Only text made entirely of digits that fits in an int gives a number. Letters, a decimal point,
// the empty string and "99999999999" (beyond the int range) all give 0. Leading zeros are
// accepted, so "0042" gives 42.
TEST(PatientFilterTest, HandbookNumberIsZeroForAnythingButAWholeNumber)
{
    const std::pair<const char*, int> cases[] = {{"123", 123}, {"12a", 0}, {"", 0}, {"1.5", 0}, {"99999999999", 0},
                                                 {"0042", 42}};
    for (const auto& [text, number] : cases)
        EXPECT_EQ(HandbookNumber(QString::fromUtf8(text)), number) << text;
}

// PatientCountText has a special text only for 0 and uses the plural even for 1. DoctorCountText
// stays singular for 0 and 1 and switches to the plural from 2.
TEST(ListTextsTest, CountAndFilterLabels)
{
    EXPECT_EQ(PatientCountText(0), QStringLiteral("Nenhum Paciente"));
    EXPECT_EQ(PatientCountText(1), QStringLiteral("1 Pacientes"));
    EXPECT_EQ(PatientCountText(100000), QStringLiteral("100000 Pacientes"));
    EXPECT_EQ(DoctorCountText(0), QStringLiteral("0 Medico Listado"));
    EXPECT_EQ(DoctorCountText(1), QStringLiteral("1 Medico Listado"));
    EXPECT_EQ(DoctorCountText(2), QStringLiteral("2 Medicos Listados"));
    EXPECT_EQ(PatientFilterCaption(false), QStringLiteral("Pacientes [Filtro=OFF]"));
    EXPECT_EQ(PatientFilterCaption(true), QStringLiteral("Pacientes [Filtro=ON]"));
}

// Status 1 gives the blue tints and every other status shown (0 and 7) gives the red ones. The
// current row gets the saturated colour with white text. Id 0 on the current row paints white on
// white, so no highlight is visible.
TEST(RowColoursTest, ByStatusIdAndCurrentRow)
{
    struct TCase {
        int status;
        int id;
        bool current;
        QColor background;
        QColor text;
    };
    const TCase cases[] = {
        {1, 5, false, QColor(0xD0, 0xD0, 0xFF), Qt::black},
        {0, 5, false, QColor(0xFF, 0xD0, 0xD0), Qt::black},
        {1, 5, true, QColor(0x00, 0x00, 0xFF), Qt::white},
        {0, 5, true, QColor(0xFF, 0x00, 0x00), Qt::white},
        {0, 0, true, Qt::white, Qt::white}, // the empty list
        {7, 5, false, QColor(0xFF, 0xD0, 0xD0), Qt::black},
    };
    for (const TCase& c : cases) {
        const TRowColours colours = RowColours(c.status, c.id, c.current);
        EXPECT_EQ(colours.background, c.background) << c.status << " " << c.id << " " << c.current;
        EXPECT_EQ(colours.text, c.text) << c.status << " " << c.id << " " << c.current;
    }
}

// MemoToStored ends every line, the last one included, with CRLF, and leaves empty text empty.
// StoredToMemo drops the final CRLF, turns the remaining ones into LF, and passes text without
// CRLF through unchanged. FieldText formats a date as dd/MM/yyyy and gives an empty string for an
// invalid QVariant.
TEST(FormControlsTest, MemoLinesTravelEndedByCrLf)
{
    EXPECT_EQ(FormControls::MemoToStored(QString()), QString());
    EXPECT_EQ(FormControls::MemoToStored(QStringLiteral("uma")), QStringLiteral("uma\r\n"));
    EXPECT_EQ(FormControls::MemoToStored(QStringLiteral("uma\nduas")), QStringLiteral("uma\r\nduas\r\n"));
    EXPECT_EQ(FormControls::StoredToMemo(QStringLiteral("uma\r\nduas\r\n")), QStringLiteral("uma\nduas"));
    EXPECT_EQ(FormControls::StoredToMemo(QStringLiteral("uma")), QStringLiteral("uma"));
    EXPECT_EQ(FormControls::FieldText(QDate(1980, 11, 5)), QStringLiteral("05/11/1980"));
    EXPECT_EQ(FormControls::FieldText(QVariant()), QString());
}

} // namespace
