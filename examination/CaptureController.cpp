/*
 * Drives frame capture for an exam: single presses and a sequential mode start grabs on the
 * grabber, and a delay timer polls it for a ready frame. Each accepted frame is added to the
 * session's frame buffer until MaxFrames. Joystick bytes become messages where "J" captures and a
 * held button toggles the sequential mode. The grabber is set from outside and may be null, and
 * both timers then stop. Shutdown sets a flag that ends every later request, drops the grabber and
 * clears pending joystick bytes.
 */
#include "CaptureController.h"

#include "Dialogs.h"
#include "ExamSession.h"
#include "ExamWorkflow.h"
#include "JoystickMessages.h"
#include "UBIniSettings.h"

namespace {

const QString kAskDiscard = QStringLiteral("Você possui imagens capturadas. Deseja descartá-las?");
constexpr double kCaptureSensitivity = -3.0;
constexpr std::uint8_t kCaptureScore = 100;

} // namespace

TCaptureSettings TCaptureSettings::FromIni()
{
    TCaptureSettings settings;
    // Without a settings file, fixed gate values are used and MaxFrames and TimerInterval keep the
    // struct's defaults.
    if (!IniSettings) {
        settings.CaptureType = QStringLiteral("SEQUENCIAL");
        settings.Average = 112;
        settings.StdDev = 30;
        settings.Variance = 900;
        settings.Tolerance = 0.2;
        return settings;
    }
    settings.CaptureType = IniSettings->GetCaptureType();
    settings.MaxFrames = IniSettings->GetMaxFrames();
    settings.Average = IniSettings->GetNCAverage();
    settings.StdDev = IniSettings->GetNCStdDev();
    settings.Variance = IniSettings->GetNCVariance();
    settings.Tolerance = IniSettings->GetTolerance();
    return settings;
}

TCaptureController::TCaptureController(TExamSession& session, const TCaptureSettings& settings, QObject* parent)
    : QObject(parent), FSession(session), FSettings(settings)
{
    FDelayTimer.setObjectName(QStringLiteral("tmrDelay"));
    // The interval is fixed here from the settings passed to the constructor.
    FDelayTimer.setInterval(FSettings.TimerInterval());
    FJoystickTimer.setObjectName(QStringLiteral("tmrBtnJoystick"));
    FJoystickTimer.setInterval(kJoystickHoldMs);
    connect(&FDelayTimer, &QTimer::timeout, this, &TCaptureController::CaptureTick);
    connect(&FJoystickTimer, &QTimer::timeout, this, &TCaptureController::JoystickTick);
}

void TCaptureController::SetGrabber(IMainGrabber* grabber)
{
    FGrabber = grabber;
    // Clearing the grabber stops both timers so no tick reaches a camera that has gone.
    if (!FGrabber) {
        FDelayTimer.stop();
        FJoystickTimer.stop();
    }
}

QString TCaptureController::ContinuousCaption() const
{
    return ::ContinuousCaption(FSettings.CaptureType, FContinuous);
}

void TCaptureController::SetContinuousState(bool running)
{
    FContinuous = running;
    // The caption is emitted on every call, also when the state is unchanged.
    emit ContinuousCaptionChanged(ContinuousCaption());
}

void TCaptureController::StopSequential()
{
    SetContinuousState(false);
    if (FGrabber)
        FGrabber->SetContinuous(false);
}

void TCaptureController::SingleCapture()
{
    if (FShutDown)
        return;
    // The limit is checked before grabbing. At the limit only the warning is shown, but
    // CaptureRequested is still emitted.
    if (FSession.FrameBuffer().FrameCount() < FSettings.MaxFrames) {
        // A single capture first ends any sequential run.
        StopSequential();
        if (FGrabber) {
            FGrabber->StartGrab(false);
            FDelayTimer.start();
        }
    } else {
        Dialogs().Warning(QStringLiteral("AVISO"), kMaxFramesMessage);
    }
    emit CaptureRequested();
}

void TCaptureController::ToggleContinuous()
{
    if (FShutDown)
        return;
    if (!FContinuous) {
        SetContinuousState(true);
        if (FGrabber) {
            FGrabber->StartGrab(true);
            FDelayTimer.start();
        }
    } else {
        StopSequential();
    }
    emit CaptureRequested();
}

void TCaptureController::LimitReached()
{
    FDelayTimer.stop();
    // The caption is checked too, so the button never stays on "Parar" when the camera has already stopped.
    if ((FGrabber && FGrabber->IsContinuous()) || FContinuous)
        StopSequential();
    Dialogs().Warning(QStringLiteral("AVISO"), kMaxFramesMessage);
}

void TCaptureController::CaptureTick()
{
    // A tick that outlives the camera (closing window, camera gone) ends the timer instead of reaching it.
    if (!FGrabber) {
        FDelayTimer.stop();
        return;
    }
    TBFrameBuffer& buffer = FSession.FrameBuffer();
    // The limit is checked on each tick before the frame is looked at.
    if (buffer.FrameCount() >= FSettings.MaxFrames) {
        LimitReached();
        return;
    }
    // While no frame is ready the timer keeps running and the next tick looks again.
    if (!FGrabber->IsFrameReady())
        return;
    // The timer is stopped while the frame is handled and restarted only where another frame is
    // wanted.
    FDelayTimer.stop();
    const TRegion region; // a new frame has no selection and no pachymetry yet
    const TPachMarks pach;
    const QImage frame = FGrabber->GetGrabbedFrame();
    bool passed = true;
    // In auto mode the timer restarts whatever the gate decides.
    if (FSettings.IsAuto()) {
        ++FGateTests;
        passed = buffer.AcceptForAutoCapture(frame, FSettings.Tolerance, FSettings.Variance, FSettings.StdDev,
                                             FSettings.Average);
        FDelayTimer.start();
    }
    if (!passed)
        return; // the ready flag stays set: the next tick looks at the grabber's frame again
    const bool added =
        buffer.AddFrame(frame, FSession.Fixation(), kCaptureSensitivity, pach, region, kCaptureScore, FSession.Eye());
    // Polling goes on only after a frame was added; a failed add stops the timer.
    if (added)
        FDelayTimer.start();
    else
        FDelayTimer.stop();
    // The ready flag is cleared whether or not the frame was added; only a gate rejection returns
    // before this.
    FGrabber->SetFrameReady(false);
    if (added)
        emit FrameStored(buffer.FrameCount());
}

void TCaptureController::JoystickTick()
{
    // The timer is used once per press: it fires only if the button is held for kJoystickHoldMs.
    FJoystickTimer.stop();
    if (FShutDown)
        return;
    ToggleContinuous();
}

void TCaptureController::LinkBytes(const QByteArray& bytes)
{
    if (FShutDown)
        return;
    // Bytes gather in FPending across calls, and each new chunk is handed to TakeJoystickMessages
    // together with them.
    FPending += bytes;
    for (const QString& message : TakeJoystickMessages(FPending))
        JoystickMessage(message);
}

void TCaptureController::JoystickMessage(const QString& message)
{
    if (FShutDown)
        return;
    // "J" captures at once and starts the hold timer. A "K" before kJoystickHoldMs stops the
    // timer; otherwise JoystickTick toggles the sequential mode.
    if (message == QLatin1String("J")) {
        SingleCapture();
        FJoystickTimer.start();
    } else if (message == QLatin1String("K")) {
        FJoystickTimer.stop();
    }
}

bool TCaptureController::UndoCapture()
{
    // The question is asked only when frames exist; with none, the capture is discarded at once.
    if (FSession.HasFrames() && !Dialogs().Question(QStringLiteral("Aviso"), kAskDiscard))
        return false;
    DiscardCapture();
    return true;
}

void TCaptureController::DiscardCapture()
{
    // The sequential run is ended before the session's capture is reset.
    StopSequential();
    FSession.ResetCapture();
    emit CaptureDiscarded();
}

void TCaptureController::Shutdown()
{
    // The flag is set first so every entry point returns early. SetGrabber(nullptr) then stops
    // both timers.
    FShutDown = true;
    SetGrabber(nullptr);
    FPending.clear();
}
