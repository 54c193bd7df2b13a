// TVGrabber_Espec_C: frame grabbing on the main camera.
#include "UBVideoGrabber_Espec_C.h"

#include "UBIniSettings.h"

TVGrabber_Espec_C::TVGrabber_Espec_C(QWidget* host, std::uint16_t width, std::uint16_t height, std::uint16_t top,
                                     std::uint16_t left, int previewZoom, bool mirrorLeftRight, bool mirrorTopBottom)
    : TVGrabber(host, width, height, top, left, previewZoom, mirrorLeftRight, mirrorTopBottom, TCameraRole::Main)
{
    QObject::connect(Grabber.get(), &TVideoCapture::PreviewStarted, Grabber.get(), [this] { DoPreviewStarted(); });
    QObject::connect(Grabber.get(), &TVideoCapture::FrameCaptureCompleted, Grabber.get(),
                     [this] { DoFrameCaptureCompleted(); });
    QObject::connect(Grabber.get(), &TVideoCapture::FrameBitmap, Grabber.get(),
                     [this](quint64 frameInfo) { DoFrameBitmap(frameInfo); });
    SelectDevice(IniSettings ? IniSettings->GetMainCamChannel() : 0);
}

void TVGrabber_Espec_C::StartGrab(bool continuous)
{
    Continuous = continuous;
    FrameReady = false;
    if (!continuous)
        SingleRequested = true;
}

void TVGrabber_Espec_C::DoFrameBitmap(quint64 frameInfo)
{
    try {
        Grabber->SetOverlayText(QString::number(frameInfo));
        if (Continuous) {
            GrabbedFrame = Grabber->NewestFrame();
            FrameReady = true;
        } else if (SingleRequested) {
            SingleRequested = false;
            GrabbedFrame = Grabber->NewestFrame();
            FrameReady = true;
        } else if (!FrameReady) {
            // A grabbed frame nobody has taken yet is kept: the capture timer may look at it again on its
            // next tick (a frame held back by the quality gate), and it must not find an empty picture.
            GrabbedFrame = QImage();
        }
    } catch (...) {
        // The next frame tries again.
    }
}
