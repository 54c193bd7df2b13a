// A dialogs service for tests: records every message and answers questions from a script, never blocking.
#pragma once

#include "Dialogs.h"

#include <QList>
#include <deque>

class TScriptedDialogs : public IDialogs {
public:
    enum class TKind { Question, Information, Warning, Error };
    struct TShown {
        TKind kind;
        QString caption;
        QString text;
    };

    // Queues the answer to the next unanswered question. A question with no answer queued gets No.
    void Answer(bool yes) { FAnswers.push_back(yes); }

    const QList<TShown>& Shown() const { return FShown; }
    // The text of the last message shown, or an empty text when none was.
    QString LastText() const { return FShown.isEmpty() ? QString() : FShown.back().text; }
    void Clear()
    {
        FShown.clear();
        FAnswers.clear();
    }

    bool Question(const QString& caption, const QString& text) override;
    void Information(const QString& caption, const QString& text) override;
    void Warning(const QString& caption, const QString& text) override;
    void Error(const QString& caption, const QString& text) override;

private:
    QList<TShown> FShown;
    std::deque<bool> FAnswers;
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
