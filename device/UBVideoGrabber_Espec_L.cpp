// TVGrabber_Espec_L: the alignment reticle.
#include "UBVideoGrabber_Espec_L.h"

#include "UBIniSettings.h"

#include <cmath>

TVGrabber_Espec_L::TVGrabber_Espec_L(QWidget* host, std::uint16_t width, std::uint16_t height, std::uint16_t top,
                                     std::uint16_t left, int previewZoom, bool mirrorLeftRight, bool mirrorTopBottom)
    : TVGrabber(host, width, height, top, left, previewZoom, mirrorLeftRight, mirrorTopBottom, TCameraRole::Auxiliary)
{
    // Only PreviewStarted is connected, so this grabber's frame hooks are never called. The
    // capture component is the context object, so the connection ends with it.
    QObject::connect(Grabber.get(), &TVideoCapture::PreviewStarted, Grabber.get(), [this] { DoPreviewStarted(); });
    // Channel 1 is used when no settings are loaded.
    SelectDevice(IniSettings ? IniSettings->GetAuxCamChannel() : 1);
}

std::vector<TOverlayShape> TVGrabber_Espec_L::Reticle(int width, int height)
{
    // In the default rounding mode a half rounds to even: width 640 gives cx 320, and width 641
    // (320.5) also gives 320.
    const int cx = static_cast<int>(std::nearbyint(width / 2.0));
    const int cy = static_cast<int>(std::nearbyint(height / 2.0));
    const QColor lime(0, 255, 0);
    using K = TOverlayShape::TKind;
    return {
        {K::Ellipse, QRect(cx - 20, cy - 20, 40, 40), lime},
        {K::Line, QRect(cx, cy - 50, 1, 20), lime},
        {K::Line, QRect(cx, cy + 30, 1, 20), lime},
        {K::Line, QRect(cx - 50, cy, 20, 1), lime},
        {K::Line, QRect(cx + 30, cy, 20, 1), lime},
    };
}

// Uses the size given at construction, not the size of the frames the device delivers.
void TVGrabber_Espec_L::DoPreviewStarted() { Grabber->SetOverlayShapes(Reticle(Width, Height)); }
