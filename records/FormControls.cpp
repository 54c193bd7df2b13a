/*
 * Reads and writes record form controls through one entry point that tests the control's concrete
 * type with qobject_cast. The masked edit, itself a QLineEdit, is tested before the plain line
 * edit so its mask logic wins. Memo text is converted between Qt's LF-separated lines and a stored
 * form with CR LF after each line. Controls of any other type read as empty and ignore writes.
 */
#include "FormControls.h"

#include "MaskEdit.h"
#include "NumberFormat.h"
#include "PhoneEdit.h"

#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace FormControls {

QString Text(const QWidget* control)
{
    if (auto* masked = qobject_cast<const TMaskEdit*>(control))
        return masked->Value();
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText();
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(control))
        return MemoToStored(memo->toPlainText());
    return QString();
}

void SetText(QWidget* control, const QString& text)
{
    if (auto* masked = qobject_cast<TMaskEdit*>(control)) {
        masked->SetValue(text);
    } else if (auto* phone = qobject_cast<TPhoneEdit*>(control)) {
        phone->setText(TPhoneEdit::Layout(text));
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (combo->isEditable())
            combo->setEditText(text); // typed texts are kept whether or not they are items
        else
            combo->setCurrentIndex(combo->findText(text));
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
        memo->setPlainText(StoredToMemo(text));
    }
}

void Clear(QWidget* control)
{
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        combo->setCurrentIndex(-1);
        // An editable combo also has its typed text cleared explicitly after the index is reset.
        if (combo->isEditable())
            combo->clearEditText();
    } else {
        SetText(control, QString());
    }
}

QString FieldText(const QVariant& value)
{
    // Null and invalid variants both give an empty text.
    if (value.isNull() || !value.isValid())
        return QString();
    if (value.typeId() == QMetaType::QDate)
        return NumberFormat::DateToStr(value.toDate());
    // A date-time shows only its date part.
    if (value.typeId() == QMetaType::QDateTime)
        return NumberFormat::DateToStr(value.toDateTime().date());
    return value.toString();
}

QString MemoToStored(const QString& plainText)
{
    if (plainText.isEmpty())
        return QString();
    QString result;
    // "a\nb" becomes "a\r\nb\r\n"; "a\n" becomes "a\r\n\r\n" because split keeps the empty piece
    // after the last LF.
    for (const QString& line : plainText.split(QLatin1Char('\n')))
        result += line + QStringLiteral("\r\n");
    return result;
}

QString StoredToMemo(const QString& stored)
{
    QString text = stored;
    // CR LF is replaced first so it becomes one LF rather than two; lone CRs are then turned into
    // LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Only one trailing LF is dropped, undoing the terminator MemoToStored adds, so "a\r\nb\r\n"
    // shows as "a\nb".
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

} // namespace FormControls
