/*
 * Lays out the box's text as a Brazilian telephone number after each edit by the operator, keeping
 * only ASCII digits and putting the cursor back after the digit it followed.
 */
#include "PhoneEdit.h"

namespace {

// Collects the ASCII digits among the first upTo characters; digits of other scripts, which
// isDigit also accepts, are dropped.
QString Digits(const QString& text, qsizetype upTo)
{
    QString digits;
    for (qsizetype i = 0; i < upTo && i < text.size(); ++i) {
        if (text[i].isDigit() && text[i].unicode() < 128)
            digits += text[i];
    }
    return digits;
}

} // namespace

TPhoneEdit::TPhoneEdit(const QString& objectName, QWidget* parent) : QLineEdit(parent)
{
    setObjectName(objectName);
    setPlaceholderText(QStringLiteral("(__) _____-____"));
    // textEdited fires only for the operator's edits, not for setText, so Reformat's own setText
    // does not call it again.
    connect(this, &QLineEdit::textEdited, this, &TPhoneEdit::Reformat);
}

QString TPhoneEdit::Layout(const QString& text)
{
    const QString digits = Digits(text, text.size()).left(kMaxDigits);
    if (digits.isEmpty())
        return QString();
    if (digits.size() <= 2)
        return QLatin1Char('(') + digits;
    const QString number = digits.mid(2);
    // The dash stands before the last four digits of a whole number; while typing, after the fourth.
    const qsizetype head = number.size() == 9 ? 5 : 4;
    QString laid = QLatin1Char('(') + digits.left(2) + QLatin1String(") ") + number.left(head);
    if (number.size() > head)
        laid += QLatin1Char('-') + number.mid(head);
    return laid;
}

void TPhoneEdit::Reformat(const QString& text)
{
    // The cursor stays after the same digit it followed.
    const qsizetype digitsBefore = Digits(text, cursorPosition()).size();
    const QString laid = Layout(text);
    setText(laid);
    qsizetype position = 0;
    // Walks the laid-out text until it has passed as many digits as stood before the cursor; with
    // none before it, the cursor goes to the start.
    for (qsizetype seen = 0; position < laid.size() && seen < digitsBefore; ++position) {
        if (laid[position].isDigit())
            ++seen;
    }
    setCursorPosition(static_cast<int>(position));
}
