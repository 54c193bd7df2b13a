// The simulated instrument on its line: answers commands, sends the joystick messages, and misbehaves on
// request so the workstation's handling of a faulty instrument can be tried.
#pragma once

#include "Instrument.h"
#include "PseudoTerminal.h"

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

class TSimulator {
public:
    using TClock = std::chrono::steady_clock;

    TSimulator(TPseudoTerminal& line, std::string version);

    // Handles one command as it came over the line, without its end byte.
    void Received(const std::string& frame);
    // Carries out one control line ("press", "fault silent", ...); returns an error text, empty when done.
    std::string Control(const std::string& line);
    // Sends what has come due (slow replies, the release of a held button).
    void RunDue();
    // Milliseconds until the next thing comes due, or -1 when nothing waits.
    int MsToNextEvent() const;

private:
    enum class TFault { None, Silent, Garbage, Status, Slow, Partial, Reply };
    struct TEvent {
        TClock::time_point due;
        std::function<void()> action;
    };

    void Reply(const std::string& reply);
    void SendMessage(const std::string& text);
    void After(int ms, std::function<void()> action);

    TPseudoTerminal& FLine;
    TInstrument FInstrument;
    std::mt19937 FRandom;
    TFault FFault = TFault::None;
    int FFaultStatus = 0;
    int FFaultDetail = 0;
    int FFaultDelayMs = 0;
    std::string FFaultReply;
    std::vector<TEvent> FEvents;
};
