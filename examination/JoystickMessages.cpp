#include "JoystickMessages.h"

#include "InstrumentProtocol.h"

#include <string_view>

namespace {

bool InAllowedBand(char c)
{
    const auto code = static_cast<unsigned char>(c);
    return code >= InstrumentProtocol::kAllowedLow && code <= InstrumentProtocol::kAllowedHigh;
}

} // namespace

QStringList TakeJoystickMessages(QByteArray& pending)
{
    QStringList messages;
    qsizetype i = 0;
    while (pending.size() - i >= 2) {
        // A message is a key and one character, both in the allowed band; a byte below it would be a marker.
        const char* at = pending.constData() + i;
        const std::string text = InAllowedBand(at[0]) && InAllowedBand(at[1])
                                     ? InstrumentProtocol::Unscramble(std::string_view(at, 2))
                                     : std::string();
        if (text == "J" || text == "K") {
            messages << QString::fromLatin1(text.data(), 1);
            i += 2;
        } else {
            ++i;
        }
    }
    pending.remove(0, i);
    return messages;
}
