// The generators' random source: splitmix64, small and portable, so a seed gives the same frame on every machine.
#pragma once

#include <cmath>
#include <cstdint>

class TSynthRandom {
public:
    explicit TSynthRandom(uint64_t seed) : FState(seed) {}

    uint64_t Next()
    {
        uint64_t z = (FState += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1).
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

    // Standard normal (Box-Muller).
    double Normal()
    {
        const double u = 1.0 - Uniform();
        const double v = Uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * 3.14159265358979323846 * v);
    }

private:
    uint64_t FState;
};
