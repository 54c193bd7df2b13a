// Benchmarks of the cells traced in the picture: what tracing adds to an analysis, from the detection's markers.
#include "BenchFrames.h"
#include "SynthVariedCells.h"
#include "TracedCells.h"
#include "UBCellFinder.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

TMarkerTable Detect(const TBenchFrame& f)
{
    auto finder = std::make_unique<TCMFinder>(f.Grey);
    finder->FindMarkers(kDefaultSmoothPasses, f.Sensitivity, f.Left, f.Top, f.Right, f.Bottom);
    return finder->Markers();
}

// A frame of varied cells (area CV about 0.3) with the selection over its lit band.
const TBenchFrame& VariedFrame()
{
    static const TBenchFrame frame = [] {
        TSynthParams p;
        p.Seed = 3;
        TSynthVariation v;
        v.AreaSpread = 0.18;
        const int half = static_cast<int>(p.FieldWidth / 2.0);
        return TBenchFrame{GenerateVariedEndothelium(p, v).Frame.Grey, 320 - half + 8, 8, 319 + half - 8, 471, -3.0};
    }();
    return frame;
}

// Which part of the frame is traced.
enum class TSpan { Selection, Predefined, WholeFrame };

// Tracing the selection's cells, as after the operator selects a region; the markers are detected once.
void Traced(benchmark::State& state, const TBenchFrame& (*frame)(), TSpan span)
{
    const TBenchFrame& f = frame();
    const auto markers = std::make_unique<TMarkerTable>(Detect(f));
    const TRegion region = span == TSpan::WholeFrame ? TRegion{0, 0, kFrameWidth, kFrameHeight}
                           : span == TSpan::Predefined
                               ? TRegion{270, 120, 370, 360} // the instrument's predefined 100x240 region
                               : TRegion{f.Left, f.Top, f.Right + 1, f.Bottom + 1};
    int kept = 0;
    for (auto _ : state) {
        const TTracedCells traced = TraceCells(f.Grey, *markers, region, 0.0017);
        kept = traced.Figures.CellCount;
        benchmark::DoNotOptimize(traced.Labels.data());
    }
    state.counters["markers"] = MarkerCountOf(*markers);
    state.counters["kept"] = kept;
}

} // namespace

BENCHMARK_CAPTURE(Traced, normal_640x480, NormalFrame, TSpan::Selection)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Traced, dense_640x480, DenseFrame, TSpan::Selection)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Traced, varied_640x480, VariedFrame, TSpan::Selection)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Traced, region_100x240, NormalFrame, TSpan::Predefined)->Unit(benchmark::kMillisecond);
// The worst case: a selection of the whole frame, every pixel traced.
BENCHMARK_CAPTURE(Traced, whole_frame_640x480, NormalFrame, TSpan::WholeFrame)->Unit(benchmark::kMillisecond);
