// What both synthetic generators use besides their random source: the check of their parameters and the smooth
// ramp of their soft edges.
#pragma once

#include <algorithm>
#include <stdexcept>

namespace Synth {

// Throws std::invalid_argument with the message when a parameter is out of its range.
inline void Require(bool ok, const char* message)
{
    if (!ok)
        throw std::invalid_argument(message);
}

// 0 below 0, 1 above 1, and a smooth S between.
inline double SmoothStep(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

} // namespace Synth
