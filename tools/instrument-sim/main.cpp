// polycyte-instrument-sim: behaves as the microscope's controller on a pseudo-terminal, so the workstation
// and its tests run without the instrument. Control lines on standard input press the joystick button and
// switch fault modes; each is acknowledged on standard output. What it receives is logged to standard error.
#include "PseudoTerminal.h"
#include "Simulator.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t gStop = 0;

void OnSignal(int) { gStop = 1; }

const char kUsage[] = "uso: polycyte-instrument-sim [--link CAMINHO] [--version TEXTO]\n"
                      "  --link CAMINHO   cria CAMINHO como link simbólico para o pseudo-terminal\n"
                      "  --version TEXTO  texto de versão respondido a V000 (padrão \"01.00 15/03/2010\")\n"
                      "Comandos na entrada padrão, um por linha:\n"
                      "  press | release | click | hold MS\n"
                      "  fault none | silent | garbage | partial | status N [DETALHE] | slow MS | reply TEXTO\n";

int Fail(const std::string& text)
{
    std::fprintf(stderr, "polycyte-instrument-sim: %s\n", text.c_str());
    return 1;
}

void Say(const std::string& text)
{
    std::fprintf(stdout, "%s\n", text.c_str());
    std::fflush(stdout);
}

// Points the link at the device, replacing an old link but never a real file.
bool MakeLink(const std::string& link, const std::string& device)
{
    char target[4096];
    if (readlink(link.c_str(), target, sizeof target) >= 0)
        unlink(link.c_str());
    return symlink(device.c_str(), link.c_str()) == 0;
}

// Removes the link when it still points at this simulator's device.
void RemoveLink(const std::string& link, const std::string& device)
{
    char target[4096];
    const ssize_t size = readlink(link.c_str(), target, sizeof target - 1);
    if (size >= 0 && device == std::string(target, static_cast<std::size_t>(size)))
        unlink(link.c_str());
}

// Splits the bytes from the workstation into commands at their end bytes. A run of bytes without an end byte
// longer than any command is handed on as one, so the instrument answers it as too long.
void HandleFrames(std::string& pending, TSimulator& simulator)
{
    std::size_t end;
    while ((end = pending.find('\0')) != std::string::npos) {
        const std::string frame = pending.substr(0, end);
        pending.erase(0, end + 1);
        simulator.Received(frame);
    }
    if (pending.size() > 4096) {
        simulator.Received(pending);
        pending.clear();
    }
}

void HandleControl(std::string& pending, TSimulator& simulator)
{
    std::size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        const std::string error = simulator.Control(line);
        Say(error.empty() ? "ok " + line : "erro: " + error);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string link;
    std::string version = "01.00 15/03/2010";
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if ((option == "--link" || option == "--version") && i + 1 < argc) {
            (option == "--link" ? link : version) = argv[++i];
        } else if (option == "--help" || option == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fputs(kUsage, stderr);
            return Fail("opção inválida: " + option);
        }
    }

    try {
        TPseudoTerminal line;
        if (!link.empty() && !MakeLink(link, line.DevicePath()))
            return Fail("não foi possível criar o link " + link + ": " + std::strerror(errno));
        Say(link.empty() ? line.DevicePath() : link);

        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGHUP, &action, nullptr);
        std::signal(SIGPIPE, SIG_IGN);

        TSimulator simulator(line, version);
        std::string fromLine, fromControl;
        bool controlOpen = true;
        // While the workstation has its end closed the line reports a hang-up at once on every poll, so it
        // is looked at again only after a short pause.
        constexpr int kClosedLinePauseMs = 10;
        auto lineWatchedFrom = TSimulator::TClock::now();
        while (!gStop) {
            pollfd watched[2];
            int count = 0, controlIndex = -1, lineIndex = -1;
            if (controlOpen) {
                watched[count] = {STDIN_FILENO, POLLIN, 0};
                controlIndex = count++;
            }
            const bool watchLine = TSimulator::TClock::now() >= lineWatchedFrom;
            if (watchLine) {
                watched[count] = {line.Descriptor(), POLLIN, 0};
                lineIndex = count++;
            }
            int timeout = simulator.MsToNextEvent();
            if (!watchLine)
                timeout = timeout < 0 ? kClosedLinePauseMs : std::min(timeout, kClosedLinePauseMs);
            if (poll(watched, static_cast<nfds_t>(count), timeout) < 0 && errno != EINTR)
                return Fail(std::string("poll: ") + std::strerror(errno));

            if (controlIndex >= 0 && watched[controlIndex].revents) {
                char bytes[512];
                const ssize_t size = read(STDIN_FILENO, bytes, sizeof bytes);
                if (size > 0)
                    fromControl.append(bytes, static_cast<std::size_t>(size));
                else if (size == 0 || errno != EINTR)
                    controlOpen = false; // no more control lines; the instrument goes on
                HandleControl(fromControl, simulator);
            }
            if (lineIndex >= 0 && watched[lineIndex].revents) {
                const bool open = line.ReadInto(fromLine);
                HandleFrames(fromLine, simulator);
                if (!open) {
                    // A command cut off by the closing is not finished by the next opening.
                    fromLine.clear();
                    lineWatchedFrom = TSimulator::TClock::now() + std::chrono::milliseconds(kClosedLinePauseMs);
                }
            }
            simulator.RunDue();
        }
        if (!link.empty())
            RemoveLink(link, line.DevicePath());
    } catch (const std::exception& error) {
        return Fail(error.what());
    }
    return 0;
}
