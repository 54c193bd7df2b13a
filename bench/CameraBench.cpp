// Camera benchmarks: the synthetic endothelium's cost per frame on the capture thread, and the delivery of
// its frames at 30 per second to a live main-camera grabber, counting drops and the user-interface thread's
// time per frame.
#include "BenchCamera.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void SyntheticCameraCompose(benchmark::State& state)
{
    TSyntheticVideoSource source(TSyntheticVideoSource::TScene::Endothelium);
    source.Open(0, QSize(640, 480));
    source.ComposeEndothelium(0); // the one-time generation of the focus levels
    std::uint64_t n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(source.ComposeEndothelium(n++));
}
BENCHMARK(SyntheticCameraCompose)->Name("SyntheticCamera/compose_640x480")->Unit(benchmark::kMillisecond);

// Ten seconds of the live main camera in continuous grabbing (the heaviest path: every frame is shown,
// counted on the picture and handed to the grabber), measured as the workstation would run it.
void SyntheticCameraDelivery(benchmark::State& state)
{
    const int seconds = static_cast<int>(state.range(0));
    for (auto _ : state) {
        TSyntheticMainCamera camera;
        TVGrabber_Espec_C& grabber = *camera.grabber;
        TVideoSource* source = camera.Source();
        if (!source) {
            state.SkipWithError("the synthetic camera did not open");
            return;
        }
        grabber.StartGrab(true);
        TSyntheticMainCamera::WaitForFrame(*source);

        const quint64 delivered0 = source->FramesDelivered();
        const quint64 dropped0 = source->FramesDropped();
        const double cpu0 = ThreadCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        const double cpu = ThreadCpuSeconds() - cpu0;
        const double elapsed = clock.nsecsElapsed() * 1e-9;
        const double delivered = static_cast<double>(source->FramesDelivered() - delivered0);
        const double dropped = static_cast<double>(source->FramesDropped() - dropped0);
        grabber.Stop();

        state.counters["frames_delivered"] = delivered;
        state.counters["frames_dropped"] = dropped;
        state.counters["fps"] = delivered / elapsed;
        state.counters["ui_ms_per_frame"] = delivered > 0 ? 1000.0 * cpu / delivered : 0.0;
    }
}
BENCHMARK(SyntheticCameraDelivery)
    ->Name("SyntheticCamera/delivery_640x480_30fps")
    ->Arg(10)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
