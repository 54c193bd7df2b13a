// TVGrabber: one camera shown live inside a host panel of a window, with its adjustments (brightness,
// contrast, gain). The subclasses add frame grabbing (main camera) and the alignment reticle (auxiliary).
#pragma once

#include "VideoCapture.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>

class TVGrabber {
public:
    // The dynamic property of a camera adjustment slider that holds its video-quality property number.
    static constexpr const char* kQualityTag = "Tag";

    // Creates the camera's picture inside the host at that size and place; the picture fills the host from
    // there. Shows nothing live until SelectDevice.
    TVGrabber(QWidget* host, std::uint16_t width, std::uint16_t height, std::uint16_t top, std::uint16_t left,
              int previewZoom, bool mirrorLeftRight, bool mirrorTopBottom, TCameraRole role = TCameraRole::Main);
    virtual ~TVGrabber();
    TVGrabber(const TVGrabber&) = delete;
    TVGrabber& operator=(const TVGrabber&) = delete;

    // Opens the capture device of that index and starts the live picture. A device that cannot be opened is
    // reported with its reason (caption "ERRO") and leaves the picture black; the grabber stays usable.
    void SelectDevice(int deviceIndex);
    // Stops the live picture and the capture; called before the grabber is destroyed.
    void Stop();
    // Freezes the live picture on the frame on show, and lets it run again.
    void PausePreview();
    void ResumePreview();
    void SetVisible(bool visible);

    // The device's range for brightness (0), contrast (1) and gain (9); zero when the device lacks it.
    int BrightnessMin() const { return Range(vqBrightness).Min; }
    int BrightnessMax() const { return Range(vqBrightness).Max; }
    int BrightnessStep() const { return Range(vqBrightness).Step; }
    int ContrastMin() const { return Range(vqContrast).Min; }
    int ContrastMax() const { return Range(vqContrast).Max; }
    int ContrastStep() const { return Range(vqContrast).Step; }
    int GainMin() const { return Range(vqGain).Min; }
    int GainMax() const { return Range(vqGain).Max; }
    int GainStep() const { return Range(vqGain).Step; }
    // True when the device offers the video-quality property of that number.
    bool IsQualityAvailable(int property) const { return Range(property).Available; }
    // Sets the property named by the slider's tag to the value, or to automatic. A setting the camera rejects
    // shows "Parâmetros inválidos de controle de câmera!" (caption "ERRO") and leaves the camera as it was.
    void SetVideoQuality(const QObject* slider, int value, bool automatic);

    // The capture component, for the windows' tests.
    TVideoCapture* Component() const { return Grabber.get(); }

protected:
    virtual void DoPreviewStarted() = 0;
    virtual void DoFrameCaptureCompleted() = 0;
    // Called for every frame the camera delivers, with its running number.
    virtual void DoFrameBitmap(quint64 frameInfo) = 0;

    std::unique_ptr<TVideoCapture> Grabber;
    QPointer<QWidget> Host;
    std::uint16_t Width = 0;
    std::uint16_t Height = 0;
    std::uint16_t Top = 0;
    std::uint16_t Left = 0;

private:
    TQualityRange Range(int property) const;
};
