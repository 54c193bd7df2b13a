/*
 * A QLineEdit driven by a TEditMask, which supplies its Qt input mask.
 */
#include "MaskEdit.h"

TMaskEdit::TMaskEdit(const QString& objectName, const QString& editMask, QWidget* parent)
    : QLineEdit(parent), FMask(editMask)
{
    setObjectName(objectName);
    setInputMask(FMask.QtInputMask());
}

void TMaskEdit::SetValue(const QString& value)
{
    // Blank or whitespace-only values clear the box.
    if (value.trimmed().isEmpty())
        clear();
    else
        setText(FMask.DisplayOf(value));
}
