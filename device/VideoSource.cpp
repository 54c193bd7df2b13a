// The capture thread and the queued hand-over shared by every video source.
#include "VideoSource.h"

#include <QMetaObject>

TVideoSource::TVideoSource(QObject* parent) : QObject(parent) {}

TVideoSource::~TVideoSource()
{
    // Derived parts are already gone here, so only the thread is ended; sources stop themselves first.
    FStop = true;
    // The notify wakes a thread in SleepUntil so it sees the flag, and join waits for Run to
    // return.
    FWake.notify_all();
    if (FThread.joinable())
        FThread.join();
}

bool TVideoSource::Start()
{
    // A thread that already exists counts as success: no second thread and no second Started.
    if (FThread.joinable())
        return true;
    // An invalid frame size is taken as a source that was never opened.
    if (!FSize.isValid()) {
        FError = tr("A câmera não foi aberta.");
        return false;
    }
    if (!BeginCapture())
        return false;
    // The flag is reset so that the stop left by an earlier Stop does not end the new thread at
    // once.
    FStop = false;
    FThread = std::thread([this] { Run(); });
    // Queued, so Started reaches listeners from the event loop after Start has returned.
    QMetaObject::invokeMethod(this, [this] { emit Started(); }, Qt::QueuedConnection);
    return true;
}

void TVideoSource::Stop()
{
    {
        // The flag is set under the sleep lock so that a SleepUntil between testing its predicate
        // and waiting cannot miss the notify.
        std::lock_guard<std::mutex> lock(FSleepLock);
        FStop = true;
    }
    FWake.notify_all();
    if (FThread.joinable()) {
        FThread.join();
        // EndCapture runs only when a thread was joined, that is after a successful Start. A
        // thread that ended on a failure stays joinable until here.
        EndCapture();
    }
}

void TVideoSource::SetMirror(bool horizontal, bool vertical)
{
    FMirrorHorizontal = horizontal;
    FMirrorVertical = vertical;
}

TQualityRange TVideoSource::QualityRange(int) const { return {}; }

bool TVideoSource::SetQuality(int, int, bool) { return false; }

void TVideoSource::Post(QImage frame)
{
    // The number is taken before the drop test, so drops leave gaps. With frames 1 and 2 still
    // queued, 3 is dropped and the next delivered may be 4.
    const quint64 number = ++FNumber;
    if (FInFlight.load() >= kMaxFramesInFlight) {
        ++FDropped;
        return;
    }
    ++FInFlight;
    if (FMirrorHorizontal || FMirrorVertical)
        frame.mirror(FMirrorHorizontal, FMirrorVertical);
    // Qt skips a queued functor whose context object is already destroyed, so the frames still
    // queued are lost with the object.
    QMetaObject::invokeMethod(
        this,
        [this, frame = std::move(frame), number] {
            --FInFlight;
            ++FDelivered;
            emit FrameArrived(frame, number);
        },
        Qt::QueuedConnection);
}

bool TVideoSource::SleepUntil(std::chrono::steady_clock::time_point until)
{
    std::unique_lock<std::mutex> lock(FSleepLock);
    // wait_until with a predicate returns the predicate's value, so true (stop asked) becomes
    // false here.
    return !FWake.wait_until(lock, until, [this] { return FStop.load(); });
}

void TVideoSource::Run()
{
    QImage frame;
    QString error;
    while (!FStop) {
        switch (NextFrame(frame, error)) {
        case TNext::Frame:
            Post(std::move(frame));
            // The moved-from image is reset so each NextFrame starts from an empty one.
            frame = QImage();
            break;
        case TNext::Nothing:
            break;
        case TNext::Failed:
            QMetaObject::invokeMethod(
                this,
                [this, error] {
                    FError = error;
                    emit Failed(error);
                },
                Qt::QueuedConnection);
            // The thread ends here but stays joinable, so IsRunning stays true and Start returns
            // true until Stop joins it.
            return;
        }
    }
}
