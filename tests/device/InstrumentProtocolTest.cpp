// The wire protocol without a port: scrambling, command text and the reading of status replies.
#include "InstrumentProtocol.h"

#include <gtest/gtest.h>

#include <set>

namespace P = InstrumentProtocol;

namespace {

std::mt19937 Random() { return std::mt19937(20240611); }

// What breaks the form of a scrambled message, or an empty text: it starts with a key of the allowed band
// (not its highest code), and every byte below the band is a marker followed by a key of the key band.
std::string BandFault(const std::string& bytes)
{
    const auto at = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])); };
    if (bytes.empty() || at(0) < P::kAllowedLow || at(0) >= P::kAllowedHigh)
        return "bad first key";
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        if (at(i) > P::kAllowedHigh)
            return "byte above the band at " + std::to_string(i);
        if (at(i) >= P::kAllowedLow)
            continue;
        if (at(i) < P::kMarkerLow)
            return "byte below the markers at " + std::to_string(i);
        if (++i == bytes.size())
            return "marker without key at the end";
        if (at(i) < P::kKeyLow || at(i) > P::kKeyHigh)
            return "key outside the key band at " + std::to_string(i);
    }
    return "";
}

} // namespace

TEST(ScramblingTest, UnscramblingGivesEveryRandomTextBack)
{
    auto random = Random();
    // Every printable character, in texts of every length up to a long one.
    std::uniform_int_distribution<int> character(0x20, 0x7E), length(1, 200);
    for (int round = 0; round < 2000; ++round) {
        std::string text(static_cast<std::size_t>(length(random)), ' ');
        for (char& c : text)
            c = static_cast<char>(character(random));
        const P::TScrambled scrambled = P::Scramble(text, random);
        ASSERT_EQ(scrambled.badCharacter, -1) << text;
        ASSERT_EQ(P::Unscramble(scrambled.bytes), text) << text;
    }
}

TEST(ScramblingTest, EveryByteIsInItsBandAndEveryMarkerIsFollowedByAKey)
{
    auto random = Random();
    for (const char* text : {"V000", "S000", "L006", "C001", "I001", "R000000", "01.00 15/03/2010<F>", "J"})
        for (int round = 0; round < 200; ++round)
            ASSERT_EQ(BandFault(P::Scramble(text, random).bytes), "") << text;
}

TEST(ScramblingTest, TheSameCommandLooksDifferentEachTime)
{
    auto random = Random();
    std::set<std::string> seen;
    for (int round = 0; round < 50; ++round)
        seen.insert(P::Scramble("V000", random).bytes);
    // With some sixty first keys to choose from, fifty draws give far more than a handful of forms.
    EXPECT_GT(seen.size(), 10u);
}

TEST(ScramblingTest, CharactersNoKeyCanCarryAreNamed)
{
    auto random = Random();
    struct TCase {
        std::string text;
        int bad;
    } cases[] = {{"\xE9", 0xE9},
                 {"L0\x80"
                  "1",
                  0x80},
                 {std::string("A\0B", 3), 0},
                 {"", -1}};
    for (const auto& c : cases) {
        const P::TScrambled scrambled = P::Scramble(c.text, random);
        EXPECT_EQ(scrambled.badCharacter, c.bad);
        EXPECT_TRUE(scrambled.bytes.empty());
    }
}

TEST(ScramblingTest, UnscrambleAcceptsAnyBytes)
{
    // A lone key, a marker whose key has not arrived yet, and bytes outside every band.
    EXPECT_EQ(P::Unscramble(""), "");
    EXPECT_EQ(P::Unscramble("A"), "");
    EXPECT_EQ(P::Unscramble(std::string("0") + char('0' ^ 'R') + "\x25"), "R");
    EXPECT_EQ(P::Unscramble(std::string("\x01\xFF\x00\x10", 4)).size(), 1u);
}

TEST(CommandTest, ArgumentsHaveAtLeastThreeDigits)
{
    const struct {
        char letter;
        int argument;
        const char* command;
    } cases[] = {{'L', 7, "L007"}, {'L', 42, "L042"}, {'C', 123, "C123"}, {'I', 0, "I000"}, {'L', 1000, "L1000"}};
    for (const auto& c : cases)
        EXPECT_EQ(P::Command(c.letter, c.argument), c.command);
}

TEST(StatusReplyTest, StatusAndDetailAreThreeDigitsEach)
{
    const struct {
        const char* reply;
        bool parsed;
        int code;
        int detail;
    } cases[] = {
        {"R000000", true, 0, 0},  {"R005000", true, 5, 0},  {"R010250", true, 10, 250}, {"R0000001", true, 0, 0},
        {"R0A5000", false, 0, 0}, {"R-01000", false, 0, 0}, {"R 05000", false, 0, 0},   {"R00500", false, 0, 0},
        {"X000000", false, 0, 0}, {"", false, 0, 0},
    };
    for (const auto& c : cases) {
        const auto status = P::ParseStatus(c.reply);
        ASSERT_EQ(status.has_value(), c.parsed) << c.reply;
        if (status) {
            EXPECT_EQ(status->code, c.code) << c.reply;
            EXPECT_EQ(status->detail, c.detail) << c.reply;
        }
    }
    EXPECT_EQ(P::StatusReply(5, 42), "R005042");
}

TEST(StatusReplyTest, AReplyIsCompleteAtSevenCharactersOrAtItsEndMark)
{
    const struct {
        const char* command;
        const char* reply;
        bool complete;
    } cases[] = {
        {"L001", "R00000", false},  {"L001", "R000000", true},    {"L001", "R0000000", false},
        {"L001", "<B>", true},      {"V000", "01.00 15/", false}, {"V000", "01.00 15/03/2010<F>", true},
        {"E000", "R000000", false}, {"V000", "x<B>", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(P::ReplyComplete(c.command, c.reply), c.complete) << c.command << " " << c.reply;
}
