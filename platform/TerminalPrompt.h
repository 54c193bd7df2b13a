// What a command-line tool asks the person at its terminal: a line typed in view, or a secret typed with the
// terminal's echo off. Nothing is asked of a script: a tool whose standard input is no terminal gets no answer.
#pragma once

#include <QString>
#include <optional>

namespace TerminalPrompt {

// Writes the prompt to standard error and reads one line from standard input, without its line end; hidden
// turns the echo off while it is typed. No value when standard input is no terminal or ends before a line.
std::optional<QString> Ask(const QString& prompt, bool hidden);

} // namespace TerminalPrompt
