// libFuzzer entry for the wire protocol: any bytes from the line go through Unscramble and the reading of
// replies without a crash or a hang, and any text that scrambles comes back whole.
#include "InstrumentProtocol.h"

#include <cstdint>
#include <cstdlib>

namespace P = InstrumentProtocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::string reply = P::Unscramble(bytes);
    if (reply.size() > size)
        std::abort();
    for (const std::string_view command : {"V000", "E000", "L001", ""})
        P::ReplyComplete(command, reply);
    if (const auto status = P::ParseStatus(reply))
        if (status->code < 0 || status->code > 999 || status->detail < 0 || status->detail > 999)
            std::abort();

    // The same input as a text to send.
    static std::mt19937 random(1);
    const P::TScrambled scrambled = P::Scramble(bytes, random);
    if (scrambled.badCharacter < 0 && P::Unscramble(scrambled.bytes) != bytes)
        std::abort();
    if (scrambled.badCharacter >= 0 && !scrambled.bytes.empty())
        std::abort();
    return 0;
}
