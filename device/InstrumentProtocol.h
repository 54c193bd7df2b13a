// The instrument's wire protocol without any port: the scrambling of messages, the command text and the
// reading of replies, shared by the workstation's link, the instrument simulator and the fuzzer.
#pragma once

#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace InstrumentProtocol {

// Every scrambled character lies in the allowed band ('0' to 'z'). The 16 codes directly below it (' ' to
// '/') mark a change of key; a new key is drawn from '0' up to three codes past 'z'. The whole message is
// thus printable, and the 0 byte that ends a command on the wire can never be part of it.
constexpr unsigned char kAllowedLow = 0x30;
constexpr unsigned char kAllowedHigh = 0x7A;
constexpr unsigned char kMarkerLow = kAllowedLow - 16;
constexpr unsigned char kMarkerHigh = kAllowedLow - 1;
constexpr unsigned char kKeyLow = kAllowedLow;
constexpr unsigned char kKeyHigh = kAllowedHigh + 3;

// The byte that follows every command on the wire.
constexpr char kCommandEnd = '\0';
// Both ends of the line buffer at most this many bytes; a scrambled command must be shorter.
constexpr int kLineBufferSize = 255;
// Length of a status reply once unscrambled: "R", a three-digit status and a three-digit detail.
constexpr int kStatusReplyLength = 7;
// Ends of a text reply: "<F>" closes the version text, "<B>" also ends the wait for a reply.
constexpr std::string_view kTextEnd = "<F>";
constexpr std::string_view kBreak = "<B>";

struct TScrambled {
    std::string bytes;
    // The code of the first character no key can bring into the allowed band, or -1 when scrambling worked.
    int badCharacter = -1;
};

// Scrambles a text under fresh random keys, so the same text looks different each time. An empty text gives
// an empty result.
TScrambled Scramble(std::string_view text, std::mt19937& random);

// Recovers the text of a scrambled message. Any bytes are accepted; a marker at the very end, whose key has
// not arrived yet, is ignored.
std::string Unscramble(std::string_view bytes);

// A command: its letter and the argument with at least three digits (7 gives "L007").
std::string Command(char letter, int argument);

// True for commands answered with text ending in "<F>" instead of a status reply.
bool ExpectsTextReply(std::string_view command);

// True when the reply received so far (unscrambled) is complete for the command sent.
bool ReplyComplete(std::string_view command, std::string_view reply);

struct TStatus {
    int code = 0;
    int detail = 0;
};

// The status and detail of a reply that starts with "R" and is at least seven characters long, when both
// are three decimal digits; nothing otherwise.
std::optional<TStatus> ParseStatus(std::string_view reply);

// The status reply for a status and detail, as the instrument writes it ("R005000").
std::string StatusReply(int code, int detail);

} // namespace InstrumentProtocol
