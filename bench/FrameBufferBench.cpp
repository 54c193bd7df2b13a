// Benchmarks of the per-frame work of capture and selection: the quality gate, the grey image and the whole
// analysis driver, on the synthetic normal frame.
#include "AnalysisDriver.h"
#include "BenchFrames.h"
#include "UBFrameBuffer.h"

#include <benchmark/benchmark.h>

#include <QImage>

namespace {

// The frame as the camera hands it over: 640x480, 24-bit colour.
QImage CameraFrame(const TBenchFrame& f, QImage::Format format)
{
    // The grey bytes are copied one scan line at a time because QImage lines are aligned and may
    // be wider than the frame, so one flat copy could shift rows; convertToFormat then gives the
    // layout asked for.
    QImage image(kFrameWidth, kFrameHeight, QImage::Format_Grayscale8);
    for (int y = 0; y < kFrameHeight; ++y)
        std::copy_n(f.Grey.data() + y * kFrameWidth, kFrameWidth, image.scanLine(y));
    return image.convertToFormat(format);
}

void AcceptForAutoCapture(benchmark::State& state, QImage::Format format)
{
    // The frame is built and converted once before the loop, so each iteration times only the
    // quality gate on an unchanged image.
    const QImage frame = CameraFrame(NormalFrame(), format);
    TBFrameBuffer buffer;
    for (auto _ : state)
        benchmark::DoNotOptimize(buffer.AcceptForAutoCapture(frame, 0.2, 900.0, 30.0, 112.0));
}

void GreyImage(benchmark::State& state)
{
    TBFrameBuffer buffer;
    // The frame goes into slot 0 once; each iteration then times only the grey image of slot 0.
    buffer.AddFrame(CameraFrame(NormalFrame(), QImage::Format_RGB888), {}, -3.0, {}, {}, 100, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(buffer.GreyImage(0));
}

void GreyImageTransposed(benchmark::State& state)
{
    TBFrameBuffer buffer;
    buffer.AddFrame(CameraFrame(NormalFrame(), QImage::Format_RGB888), {}, -3.0, {}, {}, 100, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(buffer.GreyImageTransposed(0));
}

// What one drag over a frame costs: region, pachymetry, detection, tessellation and figures.
void AnalysisDriver(benchmark::State& state, const TBenchFrame& (*frame)())
{
    const TBenchFrame& f = frame();
    TBFrameBuffer buffer;
    // This uses the bench frame's own sensitivity and selection rectangle, where the other
    // benchmarks pass -3.0 and no selection.
    buffer.AddFrame(CameraFrame(f, QImage::Format_RGB888), {}, f.Sensitivity, {}, {}, 100, 0);
    for (auto _ : state) {
        const TAnalysisRun run = SelectRegionAndAnalyse(buffer, 0, f.Left, f.Top, f.Right, f.Bottom, 0.0017);
        benchmark::DoNotOptimize(run.MarkerCount);
    }
    // Read after the loop, the count is of the cells the last run left in slot 0.
    state.counters["cells"] = buffer.GetCellCount(0);
}

void AutoPachymetryBench(benchmark::State& state)
{
    TBFrameBuffer buffer;
    buffer.AddFrame(CameraFrame(NormalFrame(), QImage::Format_RGB888), {}, -3.0, {}, {}, 100, 0);
    // The transposed grey image is made once before the loop, so only AutoPachymetry is timed.
    const std::vector<uint8_t> transposed = buffer.GreyImageTransposed(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(AutoPachymetry(transposed));
}

} // namespace

BENCHMARK_CAPTURE(AcceptForAutoCapture, rgb888_640x480, QImage::Format_RGB888)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AcceptForAutoCapture, rgb32_640x480, QImage::Format_RGB32)->Unit(benchmark::kMillisecond);
BENCHMARK(GreyImage)->Name("GreyImage/640x480")->Unit(benchmark::kMillisecond);
BENCHMARK(GreyImageTransposed)->Name("GreyImageTransposed/640x480")->Unit(benchmark::kMillisecond);
BENCHMARK(AutoPachymetryBench)->Name("AutoPachymetry/640x480")->Unit(benchmark::kMillisecond);
// The frame getter is passed rather than a frame, so each capture picks its frame when the
// benchmark runs.
BENCHMARK_CAPTURE(AnalysisDriver, normal_640x480, NormalFrame)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AnalysisDriver, dense_640x480, DenseFrame)->Unit(benchmark::kMillisecond);
