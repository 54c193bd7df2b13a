// The synthetic frames every analysis benchmark and its peer run on.
#include "BenchFrames.h"

#include "SynthEndothelium.h"

namespace {

TBenchFrame Make(double density, uint64_t seed)
{
    TSynthParams p;
    p.DensityPerMm2 = density;
    p.Seed = seed;
    const TSynthFrame f = GenerateEndothelium(p);
    const int half = static_cast<int>(p.FieldWidth / 2.0);
    return {f.Grey, 320 - half + 8, 8, 319 + half - 8, 471, -3.0};
}

} // namespace

const TBenchFrame& NormalFrame()
{
    static const TBenchFrame frame = Make(2500, 1);
    return frame;
}

const TBenchFrame& DenseFrame()
{
    static const TBenchFrame frame = Make(3400, 2);
    return frame;
}
