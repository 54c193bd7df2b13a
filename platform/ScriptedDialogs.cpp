/*
 * Test dialogs that record what was shown or asked and answer from queues filled beforehand:
 * Yes/No answers, chosen paths and typed texts. Each queue is read front first, and when one runs
 * out the answer falls back to No, an empty path or no value. TScriptedDialogsScope installs one
 * service for its lifetime and keeps a raw pointer for the test while the installed slot owns it.
 * On destruction the scope reinstalls the previous service.
 */
#include "ScriptedDialogs.h"

bool TScriptedDialogs::Question(const QString& caption, const QString& text)
{
    FShown.append({TKind::Question, caption, text});
    // The one-shot action is moved out and cleared before it runs, so a Question asked from inside
    // it does not run it again. It runs before the answer is taken from the queue.
    if (FWhileAsking) {
        const std::function<void()> action = std::move(FWhileAsking);
        FWhileAsking = nullptr;
        action();
    }
    if (FAnswers.empty())
        return false;
    const bool yes = FAnswers.front();
    FAnswers.pop_front();
    return yes;
}

void TScriptedDialogs::Information(const QString& caption, const QString& text)
{
    FShown.append({TKind::Information, caption, text});
}

void TScriptedDialogs::Warning(const QString& caption, const QString& text)
{
    FShown.append({TKind::Warning, caption, text});
}

void TScriptedDialogs::Error(const QString& caption, const QString& text)
{
    FShown.append({TKind::Error, caption, text});
}

void TScriptedDialogs::ErrorOkCancel(const QString& caption, const QString& text)
{
    FShown.append({TKind::ErrorOkCancel, caption, text});
}

// Save, open and folder choices all take from this one path queue, in call order.
QString TScriptedDialogs::Choose(const TChoice& choice)
{
    FChoices.append(choice);
    if (FPaths.empty())
        return QString();
    const QString path = FPaths.front();
    FPaths.pop_front();
    return path;
}

QString TScriptedDialogs::SaveFileName(const QString& caption, const QString& suggested, const QString& filters)
{
    return Choose({caption, suggested, filters});
}

QString TScriptedDialogs::OpenFileName(const QString& caption, const QString& folder, const QString& filters)
{
    return Choose({caption, folder, filters});
}

QString TScriptedDialogs::FolderName(const QString& caption, const QString& offered)
{
    return Choose({caption, offered, QString()});
}

// Recorded as a question, so a test sees what was asked; what is typed is never recorded.
std::optional<QString> TScriptedDialogs::Typed(const QString& caption, const QString& text)
{
    FShown.push_back({TKind::Question, caption, text});
    if (FTyped.empty())
        return std::nullopt;
    QString typed = FTyped.front();
    FTyped.pop_front();
    return typed;
}

std::optional<QString> TScriptedDialogs::Password(const QString& caption, const QString& text)
{
    return Typed(caption, text);
}

std::optional<QString> TScriptedDialogs::Text(const QString& caption, const QString& text)
{
    return Typed(caption, text);
}

TScriptedDialogsScope::TScriptedDialogsScope()
{
    auto dialogs = std::make_unique<TScriptedDialogs>();
    // The pointer is taken before the move, while the installed slot owns the object.
    FDialogs = dialogs.get();
    FPrevious = InstallDialogs(std::move(dialogs));
}

TScriptedDialogsScope::~TScriptedDialogsScope() { InstallDialogs(std::move(FPrevious)); }
