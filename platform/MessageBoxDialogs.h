// The dialogs service of the running workstation: modal message boxes with Portuguese buttons and the
// desktop's file dialogs.
#pragma once

#include "Dialogs.h"

// Holds no state: each call builds and destroys its own dialog, so one instance installed with
// InstallDialogs serves the whole program.
class TMessageBoxDialogs : public IDialogs {
public:
    bool Question(const QString& caption, const QString& text) override;
    void Information(const QString& caption, const QString& text) override;
    void Warning(const QString& caption, const QString& text) override;
    void Error(const QString& caption, const QString& text) override;
    // Shows OK and Cancel but reports neither.
    void ErrorOkCancel(const QString& caption, const QString& text) override;
    QString SaveFileName(const QString& caption, const QString& suggested, const QString& filters) override;
    QString OpenFileName(const QString& caption, const QString& folder, const QString& filters) override;
    QString FolderName(const QString& caption, const QString& offered) override;
    // Cancel gives nullopt; an accepted blank entry gives an empty text.
    std::optional<QString> Password(const QString& caption, const QString& text) override;
    std::optional<QString> Text(const QString& caption, const QString& text) override;
};
