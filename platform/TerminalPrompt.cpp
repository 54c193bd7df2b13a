/*
 * Answers a prompt only when standard input is a terminal. It writes the prompt to standard error
 * and reads one line with getchar. For a hidden answer, a TEchoOff object lives exactly as long as
 * the read, so the echo comes back as soon as the line is in, also when input ends.
 */
#include "TerminalPrompt.h"

#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// Turns the terminal's echo off for its lifetime and back on when it goes, also when the reading fails.
class TEchoOff {
public:
    TEchoOff()
    {
        if (tcgetattr(STDIN_FILENO, &FSaved) != 0)
            return;
        termios quiet = FSaved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // ECHONL still echoes the newline, so the next output starts on a fresh line.
        quiet.c_lflag |= ECHONL;
        // TCSAFLUSH discards input typed before the prompt. FActive stays false unless the change
        // took, so the destructor restores only what it changed.
        FActive = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~TEchoOff()
    {
        if (FActive)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &FSaved);
    }
    TEchoOff(const TEchoOff&) = delete;
    TEchoOff& operator=(const TEchoOff&) = delete;

private:
    termios FSaved{};
    bool FActive = false;
};

std::optional<std::string> ReadLine()
{
    std::string line;
    for (int c = std::getchar(); c != '\n'; c = std::getchar()) {
        // Input that ends before a newline loses the partial line: "abc" followed by end of input
        // gives no value.
        if (c == EOF)
            return std::nullopt;
        line.push_back(static_cast<char>(c));
    }
    // Drops the carriage return of a CRLF line end.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace

std::optional<QString> TerminalPrompt::Ask(const QString& prompt, bool hidden)
{
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    std::fputs(prompt.toUtf8().constData(), stderr);
    std::fflush(stderr);
    std::optional<std::string> line;
    if (hidden) {
        const TEchoOff echoOff;
        line = ReadLine();
    } else {
        line = ReadLine();
    }
    if (!line)
        return std::nullopt;
    return QString::fromStdString(*line);
}
