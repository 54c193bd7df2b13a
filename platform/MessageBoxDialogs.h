// The dialogs service of the running workstation: modal message boxes with Portuguese buttons.
#pragma once

#include "Dialogs.h"

class TMessageBoxDialogs : public IDialogs {
public:
    bool Question(const QString& caption, const QString& text) override;
    void Information(const QString& caption, const QString& text) override;
    void Warning(const QString& caption, const QString& text) override;
    void Error(const QString& caption, const QString& text) override;
};
