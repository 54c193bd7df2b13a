/*
 * Plays an instrument on a pseudo-terminal line. Received unscrambles a frame from the
 * workstation, gets the answer from TInstrument (or an overflow reply for an oversized frame), and
 * hands it to Reply. Reply scrambles and writes it, unless the current fault mode changes what is
 * sent. Control parses operator lines that send button messages or set the fault mode; that mode
 * and its parameters persist until the next fault command. Delayed actions queued by After are run
 * by RunDue, and the caller can wait MsToNextEvent milliseconds between calls.
 */
#include "Simulator.h"

#include "InstrumentProtocol.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace P = InstrumentProtocol;

namespace {

// The text as it can be read in a log line: bytes outside printable ASCII as \xHH.
std::string Printable(const std::string& text)
{
    // Bytes 0x20 to 0x7E are kept as they are and others are escaped; for example "A" followed by
    // byte 2 becomes "A\x02".
    std::string out;
    for (const unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    return out;
}

void Log(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

// A whole number in [0, max] from a control argument, or -1.
int Number(const std::string& text, int max)
{
    // Digits only and at most six of them, so stoi cannot overflow. "", "-5" and "60001" (with max
    // 60000) all give -1.
    const auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    if (text.empty() || text.size() > 6 || !std::all_of(text.begin(), text.end(), digit))
        return -1;
    const int value = std::stoi(text);
    return value <= max ? value : -1;
}

} // namespace

TSimulator::TSimulator(TPseudoTerminal& line, std::string version)
    : FLine(line), FInstrument(std::move(version)), FRandom(std::random_device{}())
{
}

void TSimulator::Received(const std::string& frame)
{
    const std::string command = P::Unscramble(frame);
    Log("recebido: " + Printable(command));
    // Judged on the raw frame size. An oversized frame never reaches Answer, so the instrument
    // state is left as it was.
    const bool overflow = frame.size() >= static_cast<std::size_t>(P::kLineBufferSize);
    std::string reply = overflow ? TInstrument::Overflow() : FInstrument.Answer(command);
    Log("estado: " + FInstrument.Describe());
    // A status fault replaces only replies to commands that expect no text, while a reply fault
    // replaces every reply. Reply then applies the silent, garbage, partial or slow behaviour.
    if (FFault == TFault::Status && !P::ExpectsTextReply(command))
        reply = P::StatusReply(FFaultStatus, FFaultDetail);
    if (FFault == TFault::Reply)
        reply = FFaultReply;
    Reply(reply);
}

void TSimulator::Reply(const std::string& reply)
{
    switch (FFault) {
    case TFault::Silent:
        Log("sem resposta (falha simulada)");
        return;
    case TFault::Garbage: {
        // Twelve random bytes from 1 to 255, so the noise never holds a zero byte.
        std::uniform_int_distribution<int> byte(1, 255);
        std::string noise(12, '\0');
        for (char& c : noise)
            c = static_cast<char>(byte(FRandom));
        Log("respondido com lixo: " + Printable(noise));
        FLine.Write(noise);
        return;
    }
    case TFault::Partial: {
        const std::string scrambled = P::Scramble(reply, FRandom).bytes;
        // Half of the scrambled bytes, rounded down: a 9-byte frame sends 4.
        const std::string half = scrambled.substr(0, scrambled.size() / 2);
        Log("respondido pela metade: " + Printable(P::Unscramble(half)));
        FLine.Write(half);
        return;
    }
    case TFault::Slow:
        // The reply is captured by value because RunDue calls this after Received has returned.
        After(FFaultDelayMs, [this, reply] {
            Log("respondido com atraso: " + Printable(reply));
            FLine.Write(P::Scramble(reply, FRandom).bytes);
        });
        return;
    default:
        Log("respondido: " + Printable(reply));
        FLine.Write(P::Scramble(reply, FRandom).bytes);
    }
}

void TSimulator::SendMessage(const std::string& text)
{
    // Nothing is written while the workstation's end is closed.
    if (!FLine.PeerOpen()) {
        Log("descartado (porta fechada): " + text);
        return;
    }
    Log("enviado: " + text);
    FLine.Write(P::Scramble(text, FRandom).bytes);
}

void TSimulator::After(int ms, std::function<void()> action)
{
    FEvents.push_back({TClock::now() + std::chrono::milliseconds(ms), std::move(action)});
}

std::string TSimulator::Control(const std::string& line)
{
    std::istringstream stream(line);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    // Each '#' slot must hold a number from 0 to 60000; every other slot must match the word
    // exactly.
    const auto is = [&](std::initializer_list<const char*> form) {
        if (words.size() != form.size())
            return false;
        std::size_t i = 0;
        for (const char* expected : form) {
            if (*expected != '#' && words[i] != expected)
                return false;
            if (*expected == '#' && Number(words[i], 60000) < 0)
                return false;
            ++i;
        }
        return true;
    };
    if (is({"press"})) {
        SendMessage("J");
    } else if (is({"release"})) {
        SendMessage("K");
    } else if (is({"click"})) {
        SendMessage("J");
        SendMessage("K");
    } else if (is({"hold", "#"})) {
        SendMessage("J");
        // "hold 500" sends J now and queues K for about 500 ms later.
        After(Number(words[1], 60000), [this] { SendMessage("K"); });
    } else if (is({"fault", "none"})) {
        FFault = TFault::None;
    } else if (is({"fault", "silent"})) {
        FFault = TFault::Silent;
    } else if (is({"fault", "garbage"})) {
        FFault = TFault::Garbage;
    } else if (is({"fault", "partial"})) {
        FFault = TFault::Partial;
    } else if ((is({"fault", "status", "#"}) || is({"fault", "status", "#", "#"})) && Number(words[2], 999) >= 0 &&
               (words.size() == 3 || Number(words[3], 999) >= 0)) {
        FFault = TFault::Status;
        FFaultStatus = Number(words[2], 999);
        FFaultDetail = words.size() == 4 ? Number(words[3], 999) : 0;
    } else if (is({"fault", "slow", "#"})) {
        FFault = TFault::Slow;
        FFaultDelayMs = Number(words[2], 60000);
    } else if (words.size() >= 3 && words[0] == "fault" && words[1] == "reply") {
        // The reply is the rest of the line as written, inner spaces included.
        FFault = TFault::Reply;
        // Skips "reply" and the one character after it: "fault reply OK 12" gives "OK 12".
        FFaultReply = line.substr(line.find("reply") + 6);
    } else {
        // An empty string means the line was accepted.
        return "comando desconhecido: " + line;
    }
    return std::string();
}

void TSimulator::RunDue()
{
    const auto now = TClock::now();
    // An action may add events of its own: take the due ones out first.
    std::vector<TEvent> due;
    // Due events are removed before any runs, so events added by an action wait for a later call.
    for (auto it = FEvents.begin(); it != FEvents.end();) {
        if (it->due <= now) {
            due.push_back(std::move(*it));
            it = FEvents.erase(it);
        } else {
            ++it;
        }
    }
    // Events run in order of due time, even when several came due together.
    std::sort(due.begin(), due.end(), [](const TEvent& a, const TEvent& b) { return a.due < b.due; });
    for (auto& event : due)
        event.action();
}

int TSimulator::MsToNextEvent() const
{
    if (FEvents.empty())
        return -1;
    auto next = FEvents.front().due;
    for (const auto& event : FEvents)
        next = std::min(next, event.due);
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - TClock::now()).count();
    return static_cast<int>(std::max<long long>(0, wait));
}
