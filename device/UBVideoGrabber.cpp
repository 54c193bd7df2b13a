// TVGrabber: set-up of the capture component and the camera adjustments.
#include "UBVideoGrabber.h"

#include "Dialogs.h"

#include <QVariant>

// Host and role go to the capture component. The size and origin set next place the picture within
// the host, and SetFillHost makes it fill the host from that origin.
TVGrabber::TVGrabber(QWidget* host, std::uint16_t width, std::uint16_t height, std::uint16_t top, std::uint16_t left,
                     int previewZoom, bool mirrorLeftRight, bool mirrorTopBottom, TCameraRole role)
    : Host(host), Width(width), Height(height), Top(top), Left(left)
{
    Grabber = std::make_unique<TVideoCapture>(host, role);
    Grabber->SetVideoSize(QSize(width, height));
    Grabber->SetDisplayOrigin(left, top);
    Grabber->SetFillHost(true);
    Grabber->SetPreviewZoom(previewZoom);
    Grabber->SelectRGB24Format();
    Grabber->SetMirror(false, false);
    Grabber->SetMirror(mirrorLeftRight, mirrorTopBottom);
    Grabber->SetOverlaysFollowAspect(true);
}

TVGrabber::~TVGrabber() = default;

void TVGrabber::SelectDevice(int deviceIndex)
{
    // The RGB24 format is set before OpenDevice, so it is in place when the device opens and its
    // preview starts.
    Grabber->SelectRGB24Format();
    // StartPreview runs only after OpenDevice succeeds. Either failure shows the component's
    // ErrorText and returns normally, so the grabber can still be used.
    if (!Grabber->OpenDevice(deviceIndex) || !Grabber->StartPreview())
        Dialogs().Error(QStringLiteral("ERRO"), Grabber->ErrorText());
}

void TVGrabber::Stop() { Grabber->StopPreview(); }

void TVGrabber::PausePreview() { Grabber->PausePreview(); }

void TVGrabber::ResumePreview() { Grabber->ResumePreview(); }

void TVGrabber::SetVisible(bool visible) { Grabber->SetVisible(visible); }

TQualityRange TVGrabber::Range(int property) const { return Grabber->QualityRange(property); }

void TVGrabber::SetVideoQuality(const QObject* slider, int value, bool automatic)
{
    bool tagged = false;
    // A null slider, or one whose Tag property is missing or not an integer, leaves tagged false.
    // The error below is then shown without any call to the camera.
    const int property = slider ? slider->property(kQualityTag).toInt(&tagged) : 0;
    if (!tagged || !Grabber->SetQuality(property, value, automatic))
        Dialogs().Error(QStringLiteral("ERRO"), QStringLiteral("Parâmetros inválidos de controle de câmera!"));
}
