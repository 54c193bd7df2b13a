// The V4L2 source: memory-mapped streaming through libv4l2, which converts the camera's own format to RGB24.
#include "V4L2VideoSource.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/mman.h>

namespace {

// The number of buffers asked of the driver. It may grant another count, and Open maps however
// many request.count comes back with.
constexpr unsigned kBufferCount = 4;

QString SystemText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

} // namespace

// Without an api the real libv4l2 calls are used.
TV4L2VideoSource::TV4L2VideoSource(std::unique_ptr<IV4L2Api> api, QObject* parent)
    : TVideoSource(parent), FApi(api ? std::move(api) : CreateLibV4L2Api())
{
}

TV4L2VideoSource::~TV4L2VideoSource()
{
    // Stop runs before CloseDevice, which ends streaming and unmaps the buffers that frames are
    // read from.
    Stop();
    CloseDevice();
}

bool TV4L2VideoSource::Fail(const QString& text)
{
    // Closing the device means a failed Open leaves no descriptor or mapped buffers behind. The
    // false result lets callers write return Fail(...).
    SetError(text);
    CloseDevice();
    return false;
}

bool TV4L2VideoSource::Open(int deviceIndex, const QSize& size)
{
    // Reopening first releases any device already open, along with its buffers.
    Stop();
    CloseDevice();
    FPath = QStringLiteral("/dev/video%1").arg(deviceIndex);
    // Non-blocking, so a camera that stops sending can never hold the capture thread past its poll.
    FFd = FApi->Open(FPath.toStdString(), O_RDWR | O_NONBLOCK);
    if (FFd < 0) {
        // errno is copied at once, before the message building below can change it. No such file,
        // device or address means the camera is absent.
        const int code = errno;
        if (code == ENOENT || code == ENODEV || code == ENXIO)
            return Fail(tr("Câmera não encontrada: não há o dispositivo %1.").arg(FPath));
        return Fail(tr("Não foi possível abrir a câmera %1: %2.").arg(FPath, SystemText(code)));
    }

    v4l2_capability capability{};
    if (FApi->Ioctl(FFd, VIDIOC_QUERYCAP, &capability) < 0)
        return Fail(tr("O dispositivo %1 não é uma câmera V4L2: %2.").arg(FPath, SystemText(errno)));
    const unsigned caps =
        (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING))
        return Fail(tr("O dispositivo %1 não é uma câmera de captura de vídeo.").arg(FPath));

    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = static_cast<unsigned>(size.width());
    format.fmt.pix.height = static_cast<unsigned>(size.height());
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
    format.fmt.pix.field = V4L2_FIELD_ANY;
    // The driver may adjust the size, so the width and height it grants are kept. libv4l2 must
    // still report RGB24, and a zero size is refused.
    if (FApi->Ioctl(FFd, VIDIOC_S_FMT, &format) < 0 || format.fmt.pix.pixelformat != V4L2_PIX_FMT_RGB24 ||
        format.fmt.pix.width == 0 || format.fmt.pix.height == 0)
        return Fail(tr("A câmera %1 não fornece imagens RGB de %2×%3.").arg(FPath).arg(size.width()).arg(size.height()));
    FWidth = static_cast<int>(format.fmt.pix.width);
    FHeight = static_cast<int>(format.fmt.pix.height);
    // A stride below three bytes a pixel, such as a reported 0, is raised: a width of 640 gives at
    // least 1920 bytes per line.
    FBytesPerLine = std::max(static_cast<int>(format.fmt.pix.bytesperline), FWidth * 3);

    v4l2_requestbuffers request{};
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    // The driver may lower the count; zero buffers counts as a failure.
    if (FApi->Ioctl(FFd, VIDIOC_REQBUFS, &request) < 0 || request.count == 0)
        return Fail(tr("A câmera %1 não aceitou os buffers de captura: %2.").arg(FPath, SystemText(errno)));
    for (unsigned i = 0; i < request.count; ++i) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        if (FApi->Ioctl(FFd, VIDIOC_QUERYBUF, &buffer) < 0)
            return Fail(tr("A câmera %1 não aceitou os buffers de captura: %2.").arg(FPath, SystemText(errno)));
        void* start = FApi->Mmap(buffer.length, FFd, buffer.m.offset);
        if (start == MAP_FAILED)
            return Fail(tr("A câmera %1 não aceitou os buffers de captura: %2.").arg(FPath, SystemText(errno)));
        // Each mapping is recorded at once, so if a later buffer fails, CloseDevice in Fail unmaps
        // the ones already mapped.
        FBuffers.push_back({start, buffer.length});
    }
    ReadControls();
    // The frame size delivered is the one asked for, even when the driver granted another;
    // NextFrame scales to it.
    SetFrameSize(size);
    return true;
}

void TV4L2VideoSource::ReadControls()
{
    auto query = [this](unsigned id, unsigned autoId) {
        TControl control;
        v4l2_queryctrl query{};
        query.id = id;
        // A control counts as available only when the query succeeds and the driver has not
        // disabled it. A reported step of 0 becomes 1.
        if (FApi->Ioctl(FFd, VIDIOC_QUERYCTRL, &query) == 0 && !(query.flags & V4L2_CTRL_FLAG_DISABLED)) {
            control.Id = id;
            control.Range = {true, query.minimum, query.maximum, std::max(query.step, 1), false};
        }
        v4l2_queryctrl automatic{};
        automatic.id = autoId;
        // The automatic control is looked for only when the manual one exists and a nonzero
        // automatic id was given. Contrast passes 0, so it never has one.
        if (control.Range.Available && autoId != 0 && FApi->Ioctl(FFd, VIDIOC_QUERYCTRL, &automatic) == 0 &&
            !(automatic.flags & V4L2_CTRL_FLAG_DISABLED)) {
            control.AutoId = autoId;
            control.Range.AutoAvailable = true;
        }
        return control;
    };
    FBrightness = query(V4L2_CID_BRIGHTNESS, V4L2_CID_AUTOBRIGHTNESS);
    FContrast = query(V4L2_CID_CONTRAST, 0);
    FGain = query(V4L2_CID_GAIN, V4L2_CID_AUTOGAIN);
}

const TV4L2VideoSource::TControl* TV4L2VideoSource::Control(int property) const
{
    switch (property) {
    case vqBrightness:
        return &FBrightness;
    case vqContrast:
        return &FContrast;
    case vqGain:
        return &FGain;
    default:
        // Any other property number has no control, so QualityRange reports it unavailable and
        // SetQuality returns false.
        return nullptr;
    }
}

TQualityRange TV4L2VideoSource::QualityRange(int property) const
{
    const TControl* control = Control(property);
    // With the device closed, every property reads as unavailable, even though the controls read
    // at the last Open are still stored.
    return control && FFd >= 0 ? control->Range : TQualityRange{};
}

bool TV4L2VideoSource::SetControl(unsigned id, int value)
{
    v4l2_control control{};
    control.id = id;
    control.value = value;
    return FApi->Ioctl(FFd, VIDIOC_S_CTRL, &control) == 0;
}

bool TV4L2VideoSource::SetQuality(int property, int value, bool automatic)
{
    const TControl* control = Control(property);
    if (FFd < 0 || !control || !control->Range.Available)
        return false;
    if (automatic)
        return control->AutoId != 0 && SetControl(control->AutoId, 1);
    // A value outside the device's range changes nothing: with a gain range of 0 to 100, a value
    // of 120 returns false.
    if (value < control->Range.Min || value > control->Range.Max)
        return false;
    // The manual value only holds once the device's own automatic mode is off.
    if (control->AutoId != 0 && !SetControl(control->AutoId, 0))
        return false;
    return SetControl(control->Id, value);
}

bool TV4L2VideoSource::BeginCapture()
{
    if (FFd < 0) {
        SetError(tr("A câmera não foi aberta."));
        return false;
    }
    // Every mapped buffer is queued, so the driver has all of them to fill before streaming
    // starts.
    for (unsigned i = 0; i < FBuffers.size(); ++i) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        if (FApi->Ioctl(FFd, VIDIOC_QBUF, &buffer) < 0) {
            SetError(tr("Não foi possível iniciar a captura da câmera %1: %2.").arg(FPath, SystemText(errno)));
            return false;
        }
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (FApi->Ioctl(FFd, VIDIOC_STREAMON, &type) < 0) {
        SetError(tr("Não foi possível iniciar a captura da câmera %1: %2.").arg(FPath, SystemText(errno)));
        return false;
    }
    // Set only after STREAMON succeeds, so EndCapture sends STREAMOFF only for a running stream.
    FStreaming = true;
    return true;
}

void TV4L2VideoSource::EndCapture()
{
    if (FStreaming && FFd >= 0) {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // The result is not checked, and the flag is cleared regardless. STREAMOFF also takes
        // every buffer off the driver's queues, so BeginCapture can queue them all again.
        FApi->Ioctl(FFd, VIDIOC_STREAMOFF, &type);
    }
    FStreaming = false;
}

TVideoSource::TNext TV4L2VideoSource::NextFrame(QImage& frame, QString& error)
{
    const int ready = FApi->Poll(FFd, kPollMs);
    // A timeout or an interrupted wait returns Nothing, so the caller is back within kPollMs and
    // can see a stop.
    if (ready == 0 || (ready < 0 && errno == EINTR))
        return TNext::Nothing;
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (ready < 0 || FApi->Ioctl(FFd, VIDIOC_DQBUF, &buffer) < 0) {
        const int code = errno;
        // On the non-blocking descriptor, a poll can report ready while DQBUF still finds no
        // filled buffer. That is treated as a retry, not a failure.
        if (ready > 0 && (code == EAGAIN || code == EINTR))
            return TNext::Nothing;
        error = tr("A câmera %1 deixou de responder: %2.").arg(FPath, SystemText(code));
        return TNext::Failed;
    }
    // A short or damaged buffer is passed over; the next one is likely whole.
    const std::size_t needed = static_cast<std::size_t>(FBytesPerLine) * static_cast<std::size_t>(FHeight);
    // The bytes needed are the stride times the height: 1920 times 480 rows is 921600. Both the
    // buffer's used bytes and its mapped length must reach that figure.
    const bool whole = buffer.index < FBuffers.size() && buffer.bytesused >= needed &&
                       FBuffers[buffer.index].Length >= needed && !(buffer.flags & V4L2_BUF_FLAG_ERROR);
    if (whole) {
        // The view points into the mapped buffer without copying. copy or scaled produces an image
        // of its own before the buffer goes back to the driver, which will overwrite it.
        const QImage view(static_cast<const uchar*>(FBuffers[buffer.index].Start), FWidth, FHeight, FBytesPerLine,
                          QImage::Format_RGB888);
        frame = view.size() == FrameSize() ? view.copy()
                                           : view.scaled(FrameSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // The buffer is requeued whether or not it was whole, so the number of buffers the driver has
    // to fill stays the same.
    if (FApi->Ioctl(FFd, VIDIOC_QBUF, &buffer) < 0) {
        error = tr("A câmera %1 deixou de responder: %2.").arg(FPath, SystemText(errno));
        return TNext::Failed;
    }
    return whole ? TNext::Frame : TNext::Nothing;
}

void TV4L2VideoSource::CloseDevice()
{
    // Returns at once when no device is open, so repeated calls do nothing.
    if (FFd < 0)
        return;
    EndCapture();
    for (const TBuffer& buffer : FBuffers)
        FApi->Munmap(buffer.Start, buffer.Length);
    FBuffers.clear();
    FApi->Close(FFd);
    // An FFd of -1 marks the source as closed for QualityRange, SetQuality and BeginCapture.
    FFd = -1;
}
