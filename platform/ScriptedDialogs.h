// A dialogs service for tests: records every message and file choice and answers questions and choices from a
// script, never blocking.
#pragma once

#include "Dialogs.h"

#include <QList>
#include <deque>
#include <functional>

class TScriptedDialogs : public IDialogs {
public:
    enum class TKind { Question, Information, Warning, Error, ErrorOkCancel };
    struct TShown {
        TKind kind;
        QString caption;
        QString text;
    };

    // Queues the answer to the next unanswered question. A question with no answer queued gets No.
    void Answer(bool yes) { FAnswers.push_back(yes); }
    // Runs the action while the next question is open, before it is answered: what the system or another window
    // does while a box waits for the operator.
    void WhileAsking(std::function<void()> action) { FWhileAsking = std::move(action); }
    // Queues the path picked in the next file or folder choice. A choice with none queued is cancelled.
    void AnswerPath(const QString& path) { FPaths.push_back(path); }
    // Queues what is typed at the next password or text prompt. A prompt with nothing queued is cancelled.
    void AnswerTyped(const QString& typed) { FTyped.push_back(typed); }

    // A file or folder choice: what was offered (a path, a folder) and, for files, the filters.
    struct TChoice {
        QString caption;
        QString offered;
        QString filters;
    };
    const QList<TChoice>& Choices() const { return FChoices; }

    const QList<TShown>& Shown() const { return FShown; }
    // The text of the last message shown, or an empty text when none was.
    QString LastText() const { return FShown.isEmpty() ? QString() : FShown.back().text; }
    void Clear()
    {
        FShown.clear();
        FAnswers.clear();
        FChoices.clear();
        FPaths.clear();
        FTyped.clear();
        FWhileAsking = nullptr;
    }

    bool Question(const QString& caption, const QString& text) override;
    void Information(const QString& caption, const QString& text) override;
    void Warning(const QString& caption, const QString& text) override;
    void Error(const QString& caption, const QString& text) override;
    void ErrorOkCancel(const QString& caption, const QString& text) override;
    QString SaveFileName(const QString& caption, const QString& suggested, const QString& filters) override;
    QString OpenFileName(const QString& caption, const QString& folder, const QString& filters) override;
    QString FolderName(const QString& caption, const QString& offered) override;
    std::optional<QString> Password(const QString& caption, const QString& text) override;
    std::optional<QString> Text(const QString& caption, const QString& text) override;

private:
    QString Choose(const TChoice& choice);

    QList<TShown> FShown;
    std::deque<bool> FAnswers;
    QList<TChoice> FChoices;
    std::deque<QString> FPaths;
    std::optional<QString> Typed(const QString& caption, const QString& text);

    std::deque<QString> FTyped;
    std::function<void()> FWhileAsking;
};

// Installs a scripted service for the life of this object and puts the previous one back afterwards.
class TScriptedDialogsScope {
public:
    TScriptedDialogsScope();
    ~TScriptedDialogsScope();
    TScriptedDialogsScope(const TScriptedDialogsScope&) = delete;
    TScriptedDialogsScope& operator=(const TScriptedDialogsScope&) = delete;

    TScriptedDialogs* operator->() { return FDialogs; }
    TScriptedDialogs& operator*() { return *FDialogs; }

private:
    TScriptedDialogs* FDialogs;
    std::unique_ptr<IDialogs> FPrevious;
};
