#include "FrameNavigation.h"

#include "NumberFormat.h"
#include <exception>

void TFrameNavigation::Enter(int count)
{
    // Whatever the number of frames, the first one is current: indexes left over from an earlier, longer
    // capture would point past the frames held now.
    if (count <= 0)
        Reset();
    else
        GoFirst(count);
}

TNavigation TFrameNavigation::GoFirst(int count)
{
    if (count <= 0)
        return TNavigation::NoFrames;
    FPrevious = -1;
    FCurrent = 0;
    FNext = count >= 2 ? 1 : -1;
    return TNavigation::Moved;
}

TNavigation TFrameNavigation::GoLast(int count)
{
    if (count <= 0)
        return TNavigation::NoFrames;
    FCurrent = count - 1;
    FPrevious = count - 2; // -1 with one frame
    FNext = -1;
    return TNavigation::Moved;
}

TNavigation TFrameNavigation::GoNext(int count)
{
    if (count <= 0 || FNext < 0 || FNext >= count)
        return TNavigation::Unchanged;
    FPrevious = FCurrent;
    FCurrent = FNext;
    FNext = FCurrent + 1 < count ? FCurrent + 1 : -1;
    return TNavigation::Moved;
}

TNavigation TFrameNavigation::GoPrevious(int count)
{
    if (count < 2 || FPrevious < 0 || FPrevious >= count)
        return TNavigation::Unchanged;
    FNext = FCurrent;
    FCurrent = FPrevious;
    FPrevious = FCurrent - 1;
    return TNavigation::Moved;
}

TNavigation TFrameNavigation::GoTo(long long k, int count, int maxFrames)
{
    if (k < 1 || k > count || k > maxFrames)
        return TNavigation::Unchanged;
    if (k == count && count > 1)
        return GoLast(count);
    if (k == 1)
        return GoFirst(count);
    FPrevious = static_cast<int>(k) - 2;
    FCurrent = static_cast<int>(k) - 1;
    FNext = static_cast<int>(k);
    return TNavigation::Moved;
}

std::optional<int> GoToFieldNumber(const QString& text, int count)
{
    try {
        const long long k = NumberFormat::StrToInt(text);
        if (k >= 1 && k <= count)
            return static_cast<int>(k);
    } catch (const std::exception&) {
        // Not a whole number: the field is still being typed, nothing happens.
    }
    return std::nullopt;
}
