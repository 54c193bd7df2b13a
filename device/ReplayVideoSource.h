// Replays the pictures of a folder as a camera: in name order, looping, at 30 frames per second, scaled to
// the size asked for. It offers no camera adjustments.
#pragma once

#include "FramePacer.h"
#include "VideoSource.h"

#include <QStringList>

class TReplayVideoSource : public TVideoSource {
    Q_OBJECT
public:
    static constexpr int kFramesPerSecond = 30;

    explicit TReplayVideoSource(const QString& folder, QObject* parent = nullptr);
    ~TReplayVideoSource() override;

    // Lists the readable pictures of the folder; false with a clear ErrorText() when the folder is missing or
    // holds none. The device index is not used: every camera replays the same folder.
    bool Open(int deviceIndex, const QSize& size) override;
    // The pictures replayed, in order (full paths).
    const QStringList& Files() const { return FFiles; }

protected:
    TNext NextFrame(QImage& frame, QString& error) override;
    bool BeginCapture() override;

private:
    QString FFolder;
    QStringList FFiles;
    int FNext = 0;
    int FFailedInARow = 0;
    TFramePacer FPacer{kFramesPerSecond};
};
