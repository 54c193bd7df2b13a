// Frames and camera adjustments of a V4L2 capture device /dev/video<index>, through libv4l2.
#pragma once

#include "V4L2Api.h"
#include "VideoSource.h"

#include <vector>

class TV4L2VideoSource : public TVideoSource {
    Q_OBJECT
public:
    // Frames wait at most this long per look, so a stop is seen within that time.
    static constexpr int kPollMs = 100;

    explicit TV4L2VideoSource(std::unique_ptr<IV4L2Api> api = nullptr, QObject* parent = nullptr);
    ~TV4L2VideoSource() override;

    // Opens /dev/video<index>, asks for RGB24 frames of the size and maps the capture buffers. A missing
    // device, one that does not capture video, or one that refuses RGB24 gives false and a clear ErrorText().
    bool Open(int deviceIndex, const QSize& size) override;
    // Brightness (0), contrast (1) and gain (9) with the device's own range and step; unavailable when the
    // device has no such control or has it disabled.
    TQualityRange QualityRange(int property) const override;
    // Automatic gain switches the device's auto gain on; a manual gain switches it off first.
    bool SetQuality(int property, int value, bool automatic) override;
    // The device path being used, such as /dev/video0.
    QString DevicePath() const { return FPath; }

protected:
    TNext NextFrame(QImage& frame, QString& error) override;
    bool BeginCapture() override;
    void EndCapture() override;

private:
    struct TBuffer {
        void* Start = nullptr;
        std::size_t Length = 0;
    };
    struct TControl {
        TQualityRange Range;
        unsigned Id = 0;
        unsigned AutoId = 0; // the control of its automatic mode, 0 when none
    };

    bool Fail(const QString& text);
    void CloseDevice();
    const TControl* Control(int property) const;
    void ReadControls();
    bool SetControl(unsigned id, int value);

    std::unique_ptr<IV4L2Api> FApi;
    QString FPath;
    int FFd = -1;
    int FWidth = 0;
    int FHeight = 0;
    int FBytesPerLine = 0;
    std::vector<TBuffer> FBuffers;
    bool FStreaming = false;
    TControl FBrightness;
    TControl FContrast;
    TControl FGain;
};
