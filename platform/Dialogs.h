// The one way the program shows a message box, asks a question or asks for a file or folder, so tests can
// answer without a screen.
#pragma once

#include <QString>
#include <memory>
#include <optional>

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // Asks a Yes/No question; returns true for Yes.
    virtual bool Question(const QString& caption, const QString& text) = 0;
    virtual void Information(const QString& caption, const QString& text) = 0;
    virtual void Warning(const QString& caption, const QString& text) = 0;
    virtual void Error(const QString& caption, const QString& text) = 0;
    // An error whose box offers OK and Cancel; either answer only closes it.
    virtual void ErrorOkCancel(const QString& caption, const QString& text) = 0;
    // Asks for a file to write, offering the suggested path (or folder); filters as the desktop's file dialog
    // takes them, "DICOM (*.dcm)". The path picked, or an empty text when cancelled.
    virtual QString SaveFileName(const QString& caption, const QString& suggested, const QString& filters) = 0;
    // Asks for an existing file to read, starting in folder.
    virtual QString OpenFileName(const QString& caption, const QString& folder, const QString& filters) = 0;
    // Asks for an existing folder, offering one.
    virtual QString FolderName(const QString& caption, const QString& offered) = 0;
    // Asks for a secret (a certificate's password): typed hidden, never shown or kept. No value when cancelled.
    virtual std::optional<QString> Password(const QString& caption, const QString& text) = 0;
    // Asks for a text of several lines (an addendum). No value when cancelled.
    virtual std::optional<QString> Text(const QString& caption, const QString& text) = 0;
};

// The service in use. Until one is installed, messages go to standard error and questions are answered No.
IDialogs& Dialogs();

// Installs a service for the rest of the process (or until the next call) and returns the previous one.
std::unique_ptr<IDialogs> InstallDialogs(std::unique_ptr<IDialogs> dialogs);

// Writes every message to standard error as "caption: text", answers every question No and cancels every
// file choice; for the command-line tools, which never ask.
class TConsoleDialogs : public IDialogs {
public:
    std::optional<QString> Password(const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> Text(const QString&, const QString&) override { return std::nullopt; }
    bool Question(const QString& caption, const QString& text) override;
    void Information(const QString& caption, const QString& text) override;
    void Warning(const QString& caption, const QString& text) override;
    void Error(const QString& caption, const QString& text) override;
    void ErrorOkCancel(const QString& caption, const QString& text) override;
    QString SaveFileName(const QString& caption, const QString& suggested, const QString& filters) override;
    QString OpenFileName(const QString& caption, const QString& folder, const QString& filters) override;
    QString FolderName(const QString& caption, const QString& offered) override;
};
