/*
 * Plays the instrument's side of the link. "V000" returns the version text followed by the text
 * end. Any other command must be one capital letter and three digits, or the reply is status 7.
 * The letter then changes the examining flag or the fixation light. An unknown letter or a bad
 * argument gets status 5, and an accepted command gets status 0.
 */
#include "Instrument.h"

#include "InstrumentProtocol.h"

#include <cctype>

namespace P = InstrumentProtocol;

std::string TInstrument::Answer(std::string_view command)
{
    if (command == "V000")
        return FVersion + std::string(P::kTextEnd);
    const bool wellFormed = command.size() == 4 && std::isupper(static_cast<unsigned char>(command[0])) &&
                            std::isdigit(static_cast<unsigned char>(command[1])) &&
                            std::isdigit(static_cast<unsigned char>(command[2])) &&
                            std::isdigit(static_cast<unsigned char>(command[3]));
    if (!wellFormed)
        return P::StatusReply(7, 0);
    // The three digits are already checked, so "L004" gives 4 and stoi cannot fail.
    const int argument = std::stoi(std::string(command.substr(1)));
    switch (command[0]) {
    case 'I':
        FExamining = argument != 0;
        break;
    case 'C':
        FFixation = argument != 0 ? 7 : 0;
        break;
    case 'L':
        // "L007" is refused with status 5 and leaves the state as it was; the central light is
        // reached only through "C".
        if (argument < 1 || argument > 6)
            return P::StatusReply(5, 0);
        FFixation = argument;
        break;
    case 'S':
        if (argument != 0)
            return P::StatusReply(5, 0);
        FExamining = false;
        FFixation = 0;
        break;
    default:
        return P::StatusReply(5, 0);
    }
    return P::StatusReply(0, 0);
}

std::string TInstrument::Overflow() { return P::StatusReply(8, 0); }

std::string TInstrument::Describe() const
{
    // Indexed by FFixation, which Answer only ever sets to a value from 0 to 7.
    static const char* const kLights[] = {"apagada", "12h", "2h", "4h", "6h", "8h", "10h", "central"};
    return std::string(FExamining ? "exame em curso" : "sem exame") + ", fixação " + kLights[FFixation];
}
