// The capture component: wiring between a video source and its preview.
#include "VideoCapture.h"

#include "Dialogs.h"

// The preview exists only when a host is given. FPreview is a QPointer, so it also reads null once
// the host has destroyed the widget, and every preview call below is then skipped.
TVideoCapture::TVideoCapture(QWidget* host, TCameraRole role) : FRole(role)
{
    if (host) {
        FPreview = new TVideoPreview(host);
        FPreview->show();
    }
}

TVideoCapture::~TVideoCapture()
{
    // Stopping joins the capture thread and ends the capture before the member unique_ptr destroys
    // the source after this body.
    if (FSource)
        FSource->Stop();
    // The host may have gone first and taken the preview with it.
    delete FPreview.data();
}

void TVideoCapture::SetVideoSize(const QSize& size)
{
    // The size is kept even without a preview because OpenDevice passes it to Open of every later
    // source.
    FSize = size;
    if (FPreview)
        FPreview->SetPictureSize(size);
}

void TVideoCapture::SetDisplayOrigin(int left, int top)
{
    if (FPreview)
        FPreview->SetOrigin(QPoint(left, top));
}

void TVideoCapture::SetFillHost(bool fill)
{
    if (FPreview)
        FPreview->SetFillHost(fill);
}

void TVideoCapture::SetPreviewZoom(int percent)
{
    if (FPreview)
        FPreview->SetZoom(percent);
}

void TVideoCapture::SetMirror(bool leftRight, bool topBottom)
{
    // The mirror choice is remembered so that OpenDevice applies it to a source opened later.
    FMirrorLeftRight = leftRight;
    FMirrorTopBottom = topBottom;
    if (FSource)
        FSource->SetMirror(leftRight, topBottom);
}

void TVideoCapture::SetOverlaysFollowAspect(bool follow)
{
    if (FPreview)
        FPreview->SetOverlaysFollowAspect(follow);
}

bool TVideoCapture::OpenDevice(int index)
{
    // The earlier source is stopped and dropped before a new one is made, so at most one capture
    // thread runs per component, and a failed open leaves FSource null.
    if (FSource) {
        FSource->Stop();
        FSource.reset();
    }
    // Clearing first makes ErrorText describe this call only. CreateConfiguredVideoSource writes
    // its own message into FError when the setting names no source.
    FError.clear();
    std::unique_ptr<TVideoSource> source = CreateConfiguredVideoSource(FRole, FError);
    if (!source)
        return false;
    if (!source->Open(index, FSize)) {
        FError = source->ErrorText();
        return false;
    }
    source->SetMirror(FMirrorLeftRight, FMirrorTopBottom);
    // Connections are made through the raw pointer before the move to FSource. Moving the
    // unique_ptr leaves the object where it is, so they stay attached.
    connect(source.get(), &TVideoSource::Started, this, &TVideoCapture::PreviewStarted);
    connect(source.get(), &TVideoSource::FrameArrived, this, &TVideoCapture::FrameArrived);
    // A camera that fails while running (unplugged) says so once; the rest of the window goes on.
    connect(source.get(), &TVideoSource::Failed, this,
            [](const QString& message) { Dialogs().Error(QStringLiteral("ERRO"), message); });
    FSource = std::move(source);
    return true;
}

bool TVideoCapture::StartPreview()
{
    if (!FSource) {
        // A message left by a failed OpenDevice is kept instead of the generic one.
        if (FError.isEmpty())
            FError = tr("A câmera não foi aberta.");
        return false;
    }
    // Unpausing before Start lets the first frames of the new stream reach the picture.
    if (FPreview)
        FPreview->SetPaused(false);
    if (!FSource->Start()) {
        FError = FSource->ErrorText();
        return false;
    }
    return true;
}

void TVideoCapture::StopPreview()
{
    if (FSource)
        FSource->Stop();
}

void TVideoCapture::PausePreview()
{
    if (FPreview)
        FPreview->SetPaused(true);
}

void TVideoCapture::ResumePreview()
{
    if (FPreview) {
        FPreview->SetPaused(false);
        // ShowFrame ignored frames during the pause, but FrameArrived kept updating FNewest, so
        // the newest one is shown at once. Before the first frame it is a null image and the
        // preview paints black.
        FPreview->ShowFrame(FNewest);
    }
}

// False when there is no preview.
bool TVideoCapture::IsPreviewPaused() const { return FPreview && FPreview->IsPaused(); }

void TVideoCapture::SetVisible(bool visible)
{
    if (FPreview)
        FPreview->setVisible(visible);
}

TQualityRange TVideoCapture::QualityRange(int property) const
{
    return FSource ? FSource->QualityRange(property) : TQualityRange{};
}

bool TVideoCapture::SetQuality(int property, int value, bool automatic)
{
    // QualityRange is unavailable without a source, so FSource is non-null whenever the call below
    // is reached.
    const TQualityRange range = QualityRange(property);
    if (!range.Available)
        return false;
    // With a range of 0 to 255, a manual value of 300 returns false and the camera is not touched.
    // Automatic ignores the value but needs AutoAvailable.
    if (automatic ? !range.AutoAvailable : (value < range.Min || value > range.Max))
        return false;
    return FSource->SetQuality(property, value, automatic);
}

QImage TVideoCapture::NewestFrame() const
{
    // The conversion is made per call on a copy, so FNewest keeps the source's format. A null
    // image is returned as it is.
    if (FRGB24 && !FNewest.isNull() && FNewest.format() != QImage::Format_RGB888)
        return FNewest.convertToFormat(QImage::Format_RGB888);
    return FNewest;
}

void TVideoCapture::SetOverlayText(const QString& text)
{
    if (FPreview)
        FPreview->SetOverlayText(text);
}

void TVideoCapture::SetOverlayShapes(const std::vector<TOverlayShape>& shapes)
{
    if (FPreview)
        FPreview->SetOverlayShapes(shapes);
}

void TVideoCapture::FrameArrived(const QImage& frame, quint64 number)
{
    // FNewest is updated even while the preview is paused, so NewestFrame and FrameBitmap
    // listeners keep seeing live frames.
    FNewest = frame;
    if (FPreview)
        FPreview->ShowFrame(frame);
    emit FrameBitmap(number);
}
