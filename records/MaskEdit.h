// A masked edit box: a line edit under a three-part edit mask whose value follows the mask's flag.
#pragma once

#include "EditMask.h"

#include <QLineEdit>

class TMaskEdit : public QLineEdit {
    Q_OBJECT

public:
    TMaskEdit(const QString& objectName, const QString& editMask, QWidget* parent = nullptr);

    // The value handed on: empty when nothing was typed, with or without the literals as the mask says.
    QString Value() const { return FMask.ValueOf(displayText()); }
    // Shows a stored value through the mask; an empty value shows the blank mask.
    void SetValue(const QString& value);
    const TEditMask& Mask() const { return FMask; }

private:
    TEditMask FMask;
};
