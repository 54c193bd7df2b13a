// Benchmarks of the focus figure: the score of one frame, and the score with the search for the sharpest
// window of the predefined selection's size (100 x 240), on the synthetic normal and dense frames.
#include "BenchFrames.h"
#include "FrameQuality.h"

#include <benchmark/benchmark.h>

namespace {

// One meter for the run, as a capture keeps one for all its frames.
void FrameQualityScore(benchmark::State& state, const TBenchFrame& (*frame)())
{
    const TBenchFrame& f = frame();
    TFrameQualityMeter meter;
    for (auto _ : state)
        benchmark::DoNotOptimize(meter.Score(f.Grey));
}

void AssessFrame(benchmark::State& state, const TBenchFrame& (*frame)())
{
    const TBenchFrame& f = frame();
    TFrameQualityMeter meter;
    for (auto _ : state)
        benchmark::DoNotOptimize(meter.Assess(f.Grey, 100, 240));
}

} // namespace

BENCHMARK_CAPTURE(FrameQualityScore, normal_640x480, NormalFrame)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FrameQualityScore, dense_640x480, DenseFrame)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AssessFrame, normal_640x480_window_100x240, NormalFrame)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AssessFrame, dense_640x480_window_100x240, DenseFrame)->Unit(benchmark::kMillisecond);
