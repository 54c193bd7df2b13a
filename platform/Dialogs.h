// The one way the program shows a message box or asks a question, so tests can answer without a screen.
#pragma once

#include <QString>
#include <memory>

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // Asks a Yes/No question; returns true for Yes.
    virtual bool Question(const QString& caption, const QString& text) = 0;
    virtual void Information(const QString& caption, const QString& text) = 0;
    virtual void Warning(const QString& caption, const QString& text) = 0;
    virtual void Error(const QString& caption, const QString& text) = 0;
};

// The service in use. Until one is installed, messages go to standard error and questions are answered No.
IDialogs& Dialogs();

// Installs a service for the rest of the process (or until the next call) and returns the previous one.
std::unique_ptr<IDialogs> InstallDialogs(std::unique_ptr<IDialogs> dialogs);

// Writes every message to standard error as "caption: text" and answers every question No; for the
// command-line tools, which never ask.
class TConsoleDialogs : public IDialogs {
public:
    bool Question(const QString& caption, const QString& text) override;
    void Information(const QString& caption, const QString& text) override;
    void Warning(const QString& caption, const QString& text) override;
    void Error(const QString& caption, const QString& text) override;
};
