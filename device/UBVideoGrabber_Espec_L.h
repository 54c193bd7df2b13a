// TVGrabber_Espec_L: the auxiliary camera's grabber, which draws an alignment reticle over the eye's picture.
#pragma once

#include "UBVideoGrabber.h"

#include <vector>

class TVGrabber_Espec_L : public TVGrabber {
public:
    // Shows the auxiliary camera (CAMERA/auxCamChannel of the settings) in the host and starts its picture.
    TVGrabber_Espec_L(QWidget* host, std::uint16_t width, std::uint16_t height, std::uint16_t top,
                      std::uint16_t left, int previewZoom, bool mirrorLeftRight, bool mirrorTopBottom);

    // The reticle for a picture of that size: a 40-pixel circle about the centre and four 20-pixel ticks
    // that stop 10 pixels short of it, lime green.
    static std::vector<TOverlayShape> Reticle(int width, int height);

protected:
    // Draws the reticle once the live picture runs.
    void DoPreviewStarted() override;
    void DoFrameCaptureCompleted() override {}
    void DoFrameBitmap(quint64) override {}
};
