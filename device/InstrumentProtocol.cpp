#include "InstrumentProtocol.h"

#include <array>

namespace InstrumentProtocol {

namespace {

bool InAllowedBand(unsigned code) { return code >= kAllowedLow && code <= kAllowedHigh; }

// Draws a key from [low, high] that brings the character into the allowed band. Picking at random among
// the keys that fit gives each of them the same chance as drawing keys until one fits, and it ends at once
// when none does (a character above the printable range, for instance).
std::optional<unsigned char> DrawKey(unsigned char character, unsigned low, unsigned high, std::mt19937& random)
{
    std::array<unsigned char, 256> fitting{};
    int count = 0;
    for (unsigned key = low; key <= high; ++key)
        if (InAllowedBand(character ^ key))
            fitting[count++] = static_cast<unsigned char>(key);
    // A 0 character would come out equal to its key and be dropped on unscrambling: it cannot be carried.
    if (count == 0 || character == 0)
        return std::nullopt;
    return fitting[std::uniform_int_distribution<int>(0, count - 1)(random)];
}

} // namespace

TScrambled Scramble(std::string_view text, std::mt19937& random)
{
    TScrambled result;
    if (text.empty())
        return result;
    // The first key is never the band's highest code and always fits the first character.
    const auto first = DrawKey(static_cast<unsigned char>(text[0]), kAllowedLow, kAllowedHigh - 1, random);
    if (!first) {
        result.badCharacter = static_cast<unsigned char>(text[0]);
        return result;
    }
    unsigned char key = *first;
    result.bytes.push_back(static_cast<char>(key));
    std::uniform_int_distribution<int> marker(kMarkerLow, kMarkerHigh);
    for (const char c : text) {
        const auto character = static_cast<unsigned char>(c);
        if (!InAllowedBand(character ^ key) || character == 0) {
            const auto fresh = DrawKey(character, kKeyLow, kKeyHigh, random);
            if (!fresh) {
                result.bytes.clear();
                result.badCharacter = character;
                return result;
            }
            key = *fresh;
            result.bytes.push_back(static_cast<char>(marker(random)));
            result.bytes.push_back(static_cast<char>(key));
        }
        result.bytes.push_back(static_cast<char>(character ^ key));
        key = static_cast<unsigned char>(key + 1);
    }
    return result;
}

std::string Unscramble(std::string_view bytes)
{
    std::string text;
    if (bytes.empty())
        return text;
    auto key = static_cast<unsigned char>(bytes[0]);
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < kAllowedLow) {
            // The key that follows a marker equals the running key on the next turn and so yields nothing.
            if (i + 1 < bytes.size())
                key = static_cast<unsigned char>(bytes[i + 1]);
        } else if (byte != key) {
            text.push_back(static_cast<char>(byte ^ key));
            key = static_cast<unsigned char>(key + 1);
        }
    }
    return text;
}

std::string Command(char letter, int argument)
{
    std::string digits = std::to_string(argument);
    if (argument >= 0 && digits.size() < 3)
        digits.insert(0, 3 - digits.size(), '0');
    return letter + digits;
}

bool ExpectsTextReply(std::string_view command) { return command.starts_with("E000") || command.starts_with("V000"); }

bool ReplyComplete(std::string_view command, std::string_view reply)
{
    return (!ExpectsTextReply(command) && reply.size() == kStatusReplyLength) ||
           reply.find(kBreak) != std::string_view::npos || reply.find(kTextEnd) != std::string_view::npos;
}

std::optional<TStatus> ParseStatus(std::string_view reply)
{
    if (reply.size() < kStatusReplyLength || reply[0] != 'R')
        return std::nullopt;
    const auto number = [&](std::size_t from) -> std::optional<int> {
        int value = 0;
        for (std::size_t i = from; i < from + 3; ++i) {
            if (reply[i] < '0' || reply[i] > '9')
                return std::nullopt;
            value = value * 10 + (reply[i] - '0');
        }
        return value;
    };
    const auto code = number(1);
    const auto detail = number(4);
    if (!code || !detail)
        return std::nullopt;
    return TStatus{*code, *detail};
}

std::string StatusReply(int code, int detail) { return Command('R', code) + Command('R', detail).substr(1); }

} // namespace InstrumentProtocol
