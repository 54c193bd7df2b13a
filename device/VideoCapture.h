// The video capture component a grabber owns: one camera's source and its preview widget in a host panel.
// Frames arrive on the user-interface thread; the component keeps the newest, shows it and reports it.
#pragma once

#include "VideoPreview.h"
#include "VideoSourceFactory.h"

#include <QObject>
#include <QPointer>
#include <memory>

class TVideoCapture : public QObject {
    Q_OBJECT
public:
    // Creates the preview inside the host (which may be null for a camera without a picture).
    TVideoCapture(QWidget* host, TCameraRole role);
    ~TVideoCapture() override;

    void SetVideoSize(const QSize& size);
    QSize VideoSize() const { return FSize; }
    void SetDisplayOrigin(int left, int top);
    void SetFillHost(bool fill);
    void SetPreviewZoom(int percent);
    // Hands out grabbed frames as 8-bit RGB (24 bits a pixel) whatever the source delivers.
    void SelectRGB24Format() { FRGB24 = true; }
    void SetMirror(bool leftRight, bool topBottom);
    bool MirrorLeftRight() const { return FMirrorLeftRight; }
    bool MirrorTopBottom() const { return FMirrorTopBottom; }
    void SetOverlaysFollowAspect(bool follow);

    // Opens the capture device of that index through the configured source; false with ErrorText() when the
    // source is not valid or the device cannot be opened.
    bool OpenDevice(int index);
    // Starts the live picture; PreviewStarted follows. False with ErrorText() when no device is open or it
    // will not stream.
    bool StartPreview();
    // Stops the live picture and the capture; the last frame stays on show.
    void StopPreview();
    void PausePreview();
    void ResumePreview();
    bool IsPreviewPaused() const;
    void SetVisible(bool visible);

    // The range the device offers for a video-quality property; unavailable without a device.
    TQualityRange QualityRange(int property) const;
    // Sets the property to the value or to automatic; false, with the camera unchanged, when the device has
    // no such property or mode or the value is outside its range.
    bool SetQuality(int property, int value, bool automatic);

    // The newest frame the camera delivered, or an empty image before the first one.
    QImage NewestFrame() const;
    void SetOverlayText(const QString& text);
    void SetOverlayShapes(const std::vector<TOverlayShape>& shapes);

    // The reason of the last failure of OpenDevice or StartPreview.
    QString ErrorText() const { return FError; }
    TVideoPreview* Preview() const { return FPreview; }
    TVideoSource* Source() const { return FSource.get(); }

signals:
    void PreviewStarted();
    // Raised when a capture to a still picture ends; this component takes no such captures, so it stays quiet.
    void FrameCaptureCompleted();
    // Raised for every frame with its running number; NewestFrame() then holds the frame.
    void FrameBitmap(quint64 frameInfo);

private:
    void FrameArrived(const QImage& frame, quint64 number);

    TCameraRole FRole;
    QPointer<TVideoPreview> FPreview;
    std::unique_ptr<TVideoSource> FSource;
    QSize FSize{640, 480};
    bool FRGB24 = false;
    bool FMirrorLeftRight = false;
    bool FMirrorTopBottom = false;
    QImage FNewest;
    QString FError;
};
