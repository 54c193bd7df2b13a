// The steady 30-per-second pace of the cameras that make their own pictures (replayed folder, synthetic).
#pragma once

#include <chrono>

class TFramePacer {
public:
    using TClock = std::chrono::steady_clock;

    explicit TFramePacer(int framesPerSecond) : FPeriod(std::chrono::microseconds(1000000 / framesPerSecond)) {}

    // Starts the pace from now: the first frame is due at once.
    void Restart() { FDue = TClock::now(); }
    // The moment the next frame is due. A thread woken a little late catches up; after a real stall (the first
    // preparation, a suspended machine) the pace goes on from now instead of racing through frames that would
    // only be dropped.
    TClock::time_point Due()
    {
        const TClock::time_point now = TClock::now();
        if (FDue + 3 * FPeriod < now)
            FDue = now;
        return FDue;
    }
    // Moves the due moment one period on, after a frame was delivered at Due().
    void Advance() { FDue += FPeriod; }

private:
    TClock::duration FPeriod;
    TClock::time_point FDue = TClock::now();
};
