// What the simulated instrument does with each command: its state and its reply in clear.
#pragma once

#include <string>
#include <string_view>

class TInstrument {
public:
    explicit TInstrument(std::string version) : FVersion(std::move(version)) {}

    // The reply to one unscrambled command: the version text with its end for "V000", a status reply for
    // everything else (status 5 for a command the instrument does not know, 7 for one it could not read).
    std::string Answer(std::string_view command);
    // The reply to a command longer than the instrument's receive buffer.
    static std::string Overflow();

    // The state in words, for the log.
    std::string Describe() const;

private:
    std::string FVersion;
    bool FExamining = false;
    // 0 none, 1 to 6 the peripheral lights (12h to 10h), 7 the central light.
    int FFixation = 0;
};
