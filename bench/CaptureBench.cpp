// Capture benchmark: continuous capture with the quality gate ("AUTO", 30 ms timer) from the live synthetic
// camera at 30 frames per second until the buffer holds 300 frames, as the examination window runs it.
// Counters: frames stored, frames offered to the gate, frames delivered by the camera, stored frames per
// second, the longest stall of the event loop and the process's peak memory with the 300 frames held.
#include "BenchCamera.h"
#include "CaptureController.h"
#include "ExamSession.h"
#include "FrameScorer.h"
#include "RegionSelection.h"
#include "ScriptedDialogs.h"
#include "UBFrameBuffer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <ctime>
#include <vector>

namespace {

constexpr int kMaxFrames = 300;
// Share of the camera's frames the gate's reference is chosen to let through.
constexpr double kPassShare = 0.75;

// The process's peak resident memory (VmHWM) in megabytes.
double PeakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0.0;
}

// A gate reference for the synthetic endothelium: its median grey mean and deviation, with the tolerance that
// lets about kPassShare of its frames through, so that the rest fail as out-of-focus frames would.
TCaptureSettings GateForSyntheticCamera()
{
    TSyntheticVideoSource source(TSyntheticVideoSource::TScene::Endothelium);
    source.Open(0, QSize(640, 480));
    TBFrameBuffer probe;
    std::vector<double> means, deviations;
    for (std::uint64_t n = 0; n < 900; n += 15) {
        probe.AcceptForAutoCapture(source.ComposeEndothelium(n), 0, 0, 0, 0);
        means.push_back(probe.GreyMean());
        deviations.push_back(probe.GreySD());
    }
    const auto median = [](std::vector<double> values) {
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    TCaptureSettings settings;
    settings.CaptureType = QStringLiteral("AUTO");
    settings.MaxFrames = kMaxFrames;
    settings.Average = median(means);
    settings.StdDev = median(deviations);
    settings.Variance = settings.StdDev * settings.StdDev;
    std::vector<double> off; // how far each frame lies from the reference, as the gate measures it
    for (std::size_t i = 0; i < means.size(); ++i) {
        const double variance = deviations[i] * deviations[i];
        off.push_back(std::max({std::abs(means[i] / settings.Average - 1), std::abs(deviations[i] / settings.StdDev - 1),
                                std::abs(variance / settings.Variance - 1)}));
    }
    std::sort(off.begin(), off.end());
    settings.Tolerance = off[static_cast<std::size_t>(kPassShare * static_cast<double>(off.size() - 1))];
    return settings;
}

// The process's CPU time so far, seconds (every thread).
double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// With range(0) 1, every stored frame is also scored for focus on the scorer's thread, as the examination
// window does; cpu_s is the process's CPU over the run, drain_s how long the last figures took after the
// capture ended.
void CaptureAutoGate(benchmark::State& state)
{
    const bool scoring = state.range(0) != 0;
    const TCaptureSettings settings = GateForSyntheticCamera();
    for (auto _ : state) {
        TScriptedDialogsScope dialogs; // the limit message is recorded, not shown
        TSyntheticMainCamera camera;
        TVGrabber_Espec_C& grabber = *camera.grabber;
        TVideoSource* source = camera.Source();
        if (!source) {
            state.SkipWithError("the synthetic camera did not open");
            return;
        }
        TSyntheticMainCamera::WaitForFrame(*source);

        TExamSession session{TExamInputs{}};
        TCaptureController capture(session, settings);
        TMainGrabberAdapter<TVGrabber_Espec_C> adapter(grabber);
        capture.SetGrabber(&adapter);
        TFrameScorer scorer(2 * kPresetHalfWidth, 2 * kPresetHalfHeight);
        if (scoring)
            QObject::connect(&capture, &TCaptureController::FrameStored, &scorer,
                             [&](int) { scorer.ScoreNewFrames(session.FrameBuffer()); });

        QEventLoop loop;
        // The event loop's heartbeat: the longest gap between two of its 1 ms ticks is the longest stall.
        QElapsedTimer beat;
        qint64 longestGapNs = 0;
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            longestGapNs = std::max(longestGapNs, beat.nsecsElapsed());
            beat.restart();
        });
        QObject::connect(&capture, &TCaptureController::FrameStored, &loop, [&](int count) {
            if (count >= kMaxFrames)
                loop.quit();
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit); // a run that cannot fill the buffer still ends

        const quint64 delivered0 = source->FramesDelivered();
        const double cpu0 = ProcessCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        beat.start();
        heartbeat.start(1);
        capture.ToggleContinuous();
        loop.exec();
        const double elapsed = clock.nsecsElapsed() * 1e-9;
        heartbeat.stop();
        capture.StopSequential();
        QElapsedTimer drain;
        drain.start();
        while (scorer.Busy() && drain.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        const double drained = drain.nsecsElapsed() * 1e-9;
        const double cpu = ProcessCpuSeconds() - cpu0;
        const double peak = PeakMegabytes();
        const double stored = session.FrameBuffer().FrameCount();
        state.counters["stored"] = stored;
        state.counters["offered"] = static_cast<double>(capture.GateTests());
        state.counters["delivered"] = static_cast<double>(source->FramesDelivered() - delivered0);
        state.counters["stored_fps"] = stored / elapsed;
        state.counters["stall_ms"] = static_cast<double>(longestGapNs) * 1e-6;
        state.counters["peak_MB"] = peak;
        state.counters["tolerance"] = settings.Tolerance;
        state.counters["cpu_s"] = cpu;
        if (scoring) {
            state.counters["drain_s"] = drained;
            state.counters["scored"] = static_cast<double>(scorer.SharpestFirst().size());
        }
        capture.Shutdown();
        grabber.Stop();
    }
}
BENCHMARK(CaptureAutoGate)
    ->Name("Capture/auto_gate_300_synthetic_30fps")
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(CaptureAutoGate)
    ->Name("Capture/auto_gate_300_synthetic_30fps_scored")
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
