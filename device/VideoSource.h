// A source of camera frames (a V4L2 device, a replayed folder or a synthetic picture) that captures on a
// thread of its own and hands each frame to the user-interface thread through a queued signal.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Video-quality property numbers, as the camera adjustment sliders carry them in their tags.
enum TVideoQuality : int { vqBrightness = 0, vqContrast = 1, vqGain = 9 };

// What a source offers for one video-quality property.
struct TQualityRange {
    bool Available = false;
    int Min = 0;
    int Max = 0;
    int Step = 1;
    bool AutoAvailable = false; // the property has an automatic mode (auto gain, auto brightness)
};

class TVideoSource : public QObject {
    Q_OBJECT
public:
    // At most this many frames wait for the user-interface thread; newer frames are dropped meanwhile, so a
    // busy interface sees the newest pictures late rather than a growing queue of old ones.
    static constexpr int kMaxFramesInFlight = 2;

    explicit TVideoSource(QObject* parent = nullptr);
    // Stops the capture thread (bounded wait) before the object goes.
    ~TVideoSource() override;

    // Opens the device of that index for frames of that size; false with ErrorText() when it cannot.
    virtual bool Open(int deviceIndex, const QSize& size) = 0;
    // Starts the capture thread; Started() follows on the user-interface thread. False with ErrorText() when
    // the device will not stream, or when the source is not open.
    bool Start();
    // Ends the capture thread within about a tenth of a second and closes the device. Frames already queued
    // are still delivered unless the object is destroyed.
    void Stop();
    bool IsRunning() const { return FThread.joinable(); }

    // Mirrors every later frame left-right and/or top-bottom before it is delivered.
    void SetMirror(bool horizontal, bool vertical);

    // The property's range; unavailable unless the source overrides it.
    virtual TQualityRange QualityRange(int property) const;
    // Sets the property to the value, or to its automatic mode. False, and nothing changed, when the device
    // rejects it; the caller has already checked the range.
    virtual bool SetQuality(int property, int value, bool automatic);

    // The size frames are delivered in (the size asked for at Open).
    QSize FrameSize() const { return FSize; }
    // The reason of the last failure of Open or Start, or of the capture thread, in the operator's words.
    QString ErrorText() const { return FError; }
    quint64 FramesDelivered() const { return FDelivered; }
    quint64 FramesDropped() const { return FDropped; }

signals:
    void Started();
    // One frame, RGB888 at FrameSize(), numbered from 1 in the order captured (dropped frames leave gaps).
    void FrameArrived(const QImage& frame, quint64 number);
    // The capture thread has ended on a failure; message in the operator's words.
    void Failed(const QString& message);

protected:
    enum class TNext { Frame, Nothing, Failed };

    // Capture thread: waits a bounded time (about a tenth of a second at most) for the next frame. Frame
    // fills the image; Nothing lets the thread check for a stop; Failed ends it with the error text.
    virtual TNext NextFrame(QImage& frame, QString& error) = 0;
    // User-interface thread, before the capture thread starts: switches streaming on. False with SetError().
    virtual bool BeginCapture() { return true; }
    // User-interface thread, after the capture thread has ended: switches streaming off and closes.
    virtual void EndCapture() {}

    // Mirrors and queues one frame for the user-interface thread, or counts it dropped; any thread.
    void Post(QImage frame);
    // Capture thread: sleeps until the time; false as soon as a stop is asked for.
    bool SleepUntil(std::chrono::steady_clock::time_point until);
    bool Stopping() const { return FStop; }
    void SetError(const QString& text) { FError = text; }
    void SetFrameSize(const QSize& size) { FSize = size; }

private:
    void Run();

    QSize FSize;
    QString FError;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::mutex FSleepLock;
    std::condition_variable FWake;
    std::atomic<bool> FMirrorHorizontal{false};
    std::atomic<bool> FMirrorVertical{false};
    std::atomic<int> FInFlight{0};
    std::atomic<quint64> FNumber{0};
    std::atomic<quint64> FDelivered{0};
    std::atomic<quint64> FDropped{0};
};
