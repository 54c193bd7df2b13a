// Reading and filling the controls of a record form the same way for every kind of control: plain and
// masked edit boxes, combo boxes that take typed text or only their items, and memos.
#pragma once

#include <QString>
#include <QVariant>

class QWidget;

namespace FormControls {

// The text a control hands on: a masked box its mask's value, a memo its lines each ended by CR LF.
QString Text(const QWidget* control);
// Puts a stored text into a control: a list-only combo box selects the matching item or none, a memo
// shows the lines of the text.
void SetText(QWidget* control, const QString& text);
// Empties a control: a masked box shows its blank mask, a combo box has no selection.
void Clear(QWidget* control);

// The text of a list value: dates as dd/mm/yyyy, no value as an empty text.
QString FieldText(const QVariant& value);

// A memo's text as stored: every line followed by CR LF; an empty memo gives an empty text.
QString MemoToStored(const QString& plainText);
// The lines of a stored text as a memo shows them.
QString StoredToMemo(const QString& stored);

} // namespace FormControls
