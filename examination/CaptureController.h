// Capture on the "Captura" page: single and continuous capture, the joystick button, the capture timer that
// moves grabbed frames into the examination's frame buffer (through the quality gate for the type "AUTO"),
// the frame limit and "Reiniciar captura". It talks to the main camera through a small interface.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>

class TExamSession;

// What capture needs of the main camera's grabber.
class IMainGrabber {
public:
    virtual ~IMainGrabber() = default;
    // Grabs the next frame, or every frame from now on when continuous; clears the frame-ready flag.
    virtual void StartGrab(bool continuous) = 0;
    virtual void SetContinuous(bool continuous) = 0;
    virtual bool IsContinuous() const = 0;
    virtual bool IsFrameReady() const = 0;
    // The grabbed frame; valid while IsFrameReady().
    virtual QImage GetGrabbedFrame() const = 0;
    virtual void SetFrameReady(bool ready) = 0;
};

// IMainGrabber over any grabber with those operations (the main camera's TVGrabber_Espec_C).
template <typename Grabber>
class TMainGrabberAdapter : public IMainGrabber {
public:
    explicit TMainGrabberAdapter(Grabber& grabber) : FGrabber(grabber) {}
    void StartGrab(bool continuous) override { FGrabber.StartGrab(continuous); }
    void SetContinuous(bool continuous) override { FGrabber.SetContinuous(continuous); }
    bool IsContinuous() const override { return FGrabber.IsContinuous(); }
    bool IsFrameReady() const override { return FGrabber.IsFrameReady(); }
    QImage GetGrabbedFrame() const override { return FGrabber.GetGrabbedFrame(); }
    void SetFrameReady(bool ready) override { FGrabber.SetFrameReady(ready); }

private:
    Grabber& FGrabber;
};

// The capture settings, read once when the window is shown.
struct TCaptureSettings {
    QString CaptureType;           // "AUTO" runs the quality gate
    std::uint16_t MaxFrames = 300; // frames the buffer may hold
    double Average = 0;            // grey mean the gate expects
    double StdDev = 0;             // grey standard deviation the gate expects
    double Variance = 0;           // its square
    double Tolerance = 0;          // fraction either way

    bool IsAuto() const { return CaptureType == QLatin1String("AUTO"); }
    // 30 ms with the gate, 1 ms without.
    int TimerInterval() const { return IsAuto() ? 30 : 1; }
    // The settings of IniSettings; factory values when none are loaded.
    static TCaptureSettings FromIni();
};

inline const QString kMaxFramesMessage = QStringLiteral("Número máximo de capturas atingido!");

class TCaptureController : public QObject {
    Q_OBJECT
public:
    static constexpr int kJoystickHoldMs = 1500;

    TCaptureController(TExamSession& session, const TCaptureSettings& settings, QObject* parent = nullptr);

    const TCaptureSettings& Settings() const { return FSettings; }
    // The main camera, or none (no camera, or the window is closing): without one, captures and ticks do
    // nothing and the timers stop.
    void SetGrabber(IMainGrabber* grabber);

    // "Captura", Space or a joystick press: one frame, or the limit message when the buffer is full.
    void SingleCapture();
    // The continuous-capture button or Enter: starts continuous capture, or stops it while it runs.
    void ToggleContinuous();
    // Ends continuous capture and gives its button the idle caption.
    void StopSequential();
    bool IsContinuousRunning() const { return FContinuous; }
    // "Automática" or "Sequencial" when idle, "Parar" while continuous capture runs.
    QString ContinuousCaption() const;

    // One tick of the capture timer: stores the grabbed frame when it passes (the gate, the limit).
    void CaptureTick();
    // The joystick button has been held for 1.5 s: continuous capture starts (or stops, if running).
    void JoystickTick();
    // Bytes the instrument sent on its own; each whole joystick message among them is acted on in order.
    void LinkBytes(const QByteArray& bytes);
    // One joystick message: "J" pressed (a single capture, and the hold timer starts), "K" released (the
    // hold timer stops); anything else is ignored.
    void JoystickMessage(const QString& message);

    // "Reiniciar captura": with frames held, asks first; false when the operator keeps them. Otherwise stops
    // continuous capture, discards the frames and returns true.
    bool UndoCapture();
    // Stops continuous capture and discards the frames without asking.
    void DiscardCapture();

    // Stops both timers and forgets the camera, so nothing reaches a closing window.
    void Shutdown();

    QTimer& DelayTimer() { return FDelayTimer; }
    QTimer& JoystickTimer() { return FJoystickTimer; }

    // Frames the quality gate has examined (type "AUTO") since the controller was made.
    std::uint64_t GateTests() const { return FGateTests; }

signals:
    // A capture was asked for: the tab "Imagens capturadas" shows and btnAvanc1 is enabled.
    void CaptureRequested();
    // The continuous-capture button's caption changed.
    void ContinuousCaptionChanged(const QString& caption);
    // A frame was stored; the buffer now holds `count` frames, the newest being its last one.
    void FrameStored(int count);
    // The frames were discarded (new empty buffer).
    void CaptureDiscarded();

private:
    void SetContinuousState(bool running);
    void LimitReached();

    TExamSession& FSession;
    TCaptureSettings FSettings;
    IMainGrabber* FGrabber = nullptr;
    QTimer FDelayTimer;
    QTimer FJoystickTimer;
    bool FContinuous = false;
    bool FShutDown = false;
    QByteArray FPending;
    std::uint64_t FGateTests = 0;
};
