// TVGrabber_Espec_C: the main camera's grabber, which hands single frames or a continuous run of frames to
// the capture and calibration timers.
#pragma once

#include "UBVideoGrabber.h"

#include <QImage>

class TVGrabber_Espec_C : public TVGrabber {
public:
    // Shows the main camera (CAMERA/mainCamChannel of the settings) in the host and starts its live picture.
    TVGrabber_Espec_C(QWidget* host, std::uint16_t width, std::uint16_t height, std::uint16_t top,
                      std::uint16_t left, int previewZoom, bool mirrorLeftRight, bool mirrorTopBottom);

    // Grabs the next frame, or every frame from now on when continuous; clears FrameReady.
    void StartGrab(bool continuous);
    // False ends continuous grabbing.
    void SetContinuous(bool continuous) { Continuous = continuous; }
    bool IsContinuous() const { return Continuous; }
    bool IsSingleRequested() const { return SingleRequested; }
    bool IsFrameReady() const { return FrameReady; }
    // The consumer clears the flag with false once it has taken the frame.
    void SetFrameReady(bool ready) { FrameReady = ready; }
    // The most recent grabbed frame (RGB, 24 bits a pixel); it holds a picture while IsFrameReady().
    QImage GetGrabbedFrame() const { return GrabbedFrame; }

protected:
    void DoPreviewStarted() override {}
    void DoFrameCaptureCompleted() override {}
    void DoFrameBitmap(quint64 frameInfo) override;

private:
    bool FrameReady = false;
    bool SingleRequested = false;
    bool Continuous = false;
    QImage GrabbedFrame;
};
