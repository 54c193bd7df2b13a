// Benchmarks of the analysis core: detection, tessellation, a rebuild after one edit, and a whole analysis.
#include "BenchFrames.h"
#include "UBCellFinder.h"
#include "VoronoiDistMatrix.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A fresh finder per run, as the examination window makes one per analysis.
void FindMarkers(benchmark::State& state, const TBenchFrame& (*frame)())
{
    const TBenchFrame& f = frame();
    for (auto _ : state) {
        auto finder = std::make_unique<TCMFinder>(f.Grey);
        finder->FindMarkers(kDefaultSmoothPasses, f.Sensitivity, f.Left, f.Top, f.Right, f.Bottom);
        benchmark::DoNotOptimize(finder->MarkerCount());
    }
}

TMarkerTable Detect(const TBenchFrame& f)
{
    auto finder = std::make_unique<TCMFinder>(f.Grey);
    finder->FindMarkers(kDefaultSmoothPasses, f.Sensitivity, f.Left, f.Top, f.Right, f.Bottom);
    return finder->Markers();
}

// A new tessellation from the detected markers: construction and the first Build.
void Build(benchmark::State& state, const TBenchFrame& (*frame)())
{
    const auto markers = std::make_unique<TMarkerTable>(Detect(frame()));
    for (auto _ : state) {
        auto matrix = std::make_unique<TDistMatrix>(*markers);
        matrix->Build();
        benchmark::DoNotOptimize(matrix->VertexCount());
    }
    state.counters["markers"] = (*markers)[0].Row;
}

// The operator adds one marker in the middle of the frame and the tessellation is rebuilt.
void RebuildAfterAddMarker(benchmark::State& state, const TBenchFrame& (*frame)())
{
    const auto markers = std::make_unique<TMarkerTable>(Detect(frame()));
    auto matrix = std::make_unique<TDistMatrix>(*markers);
    matrix->Build();
    for (auto _ : state) {
        state.PauseTiming();
        matrix->RestoreMarkers();
        state.ResumeTiming();
        matrix->AddMarker(241, 323);
        matrix->Build();
        benchmark::DoNotOptimize(matrix->VertexCount());
    }
}

// Detection and tessellation of one frame, as after the operator selects a region.
void WholeAnalysis(benchmark::State& state, const TBenchFrame& (*frame)())
{
    const TBenchFrame& f = frame();
    for (auto _ : state) {
        auto finder = std::make_unique<TCMFinder>(f.Grey);
        finder->FindMarkers(kDefaultSmoothPasses, f.Sensitivity, f.Left, f.Top, f.Right, f.Bottom);
        auto matrix = std::make_unique<TDistMatrix>(finder->Markers());
        matrix->Build();
        benchmark::DoNotOptimize(matrix->VertexCount());
    }
}

} // namespace

BENCHMARK_CAPTURE(FindMarkers, normal_640x480, NormalFrame)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FindMarkers, dense_640x480, DenseFrame)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Build, normal_640x480, NormalFrame)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Build, dense_640x480, DenseFrame)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RebuildAfterAddMarker, normal_640x480, NormalFrame)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RebuildAfterAddMarker, dense_640x480, DenseFrame)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholeAnalysis, normal_640x480, NormalFrame)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholeAnalysis, dense_640x480, DenseFrame)->Unit(benchmark::kMillisecond);
