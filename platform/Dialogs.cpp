/*
 * Keeps one process-wide dialogs service in a function-local static that starts as the console
 * fallback. Dialogs() dereferences it, and InstallDialogs swaps it out and hands the old service
 * back to the caller. Installing null puts a fresh console service in its place, so Current never
 * holds null and Dialogs() can always dereference it.
 */
#include "Dialogs.h"

#include <cstdio>

namespace {

std::unique_ptr<IDialogs>& Current()
{
    static std::unique_ptr<IDialogs> current = std::make_unique<TConsoleDialogs>();
    return current;
}

void Print(const QString& caption, const QString& text)
{
    // Both texts go out as UTF-8, so caption "Erro" with text "x" prints "Erro: x".
    std::fprintf(stderr, "%s: %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
}

} // namespace

IDialogs& Dialogs() { return *Current(); }

std::unique_ptr<IDialogs> InstallDialogs(std::unique_ptr<IDialogs> dialogs)
{
    std::unique_ptr<IDialogs> previous = std::move(Current());
    Current() = dialogs ? std::move(dialogs) : std::make_unique<TConsoleDialogs>();
    return previous;
}

bool TConsoleDialogs::Question(const QString& caption, const QString& text)
{
    Print(caption, text);
    // The question is printed and then answered No, so a command-line run goes on without waiting
    // for input.
    return false;
}

void TConsoleDialogs::Information(const QString& caption, const QString& text) { Print(caption, text); }
void TConsoleDialogs::Warning(const QString& caption, const QString& text) { Print(caption, text); }
void TConsoleDialogs::Error(const QString& caption, const QString& text) { Print(caption, text); }

void TConsoleDialogs::ErrorOkCancel(const QString& caption, const QString& text) { Print(caption, text); }
QString TConsoleDialogs::SaveFileName(const QString&, const QString&, const QString&) { return QString(); }
QString TConsoleDialogs::OpenFileName(const QString&, const QString&, const QString&) { return QString(); }
QString TConsoleDialogs::FolderName(const QString&, const QString&) { return QString(); }
