// libFuzzer entry for the picture loading of polycyte-analyze: any bytes are read as a frame or refused with an
// image error, never a crash, and what is read is a 640x480 frame. With POLYCYTE_FUZZ_SEEDS set to a folder it
// first writes there a seed picture in each format Qt writes, a frame and a small picture of each.
#include "FrameImage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// A grey ramp with a light grid, so that the encoders have something to keep.
QImage SeedPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int grey = (x + y) % 200 + ((x % 32 == 0 || y % 32 == 0) ? 55 : 0);
            picture.setPixel(x, y, qRgb(grey, grey, grey));
        }
    return picture;
}

// A frame larger than this is kept only as its first bytes (its header): long inputs slow the fuzzer down.
constexpr qsizetype kLongestSeed = 64 * 1024;
constexpr qsizetype kHeaderSeed = 512;

void WriteSeeds(const QString& folder)
{
    QDir().mkpath(folder);
    const QImage frame = SeedPicture(640, 480);
    const QImage small = SeedPicture(32, 24);
    for (const QByteArray& format : QImageWriter::supportedImageFormats()) {
        for (const auto& [picture, name] : {std::pair{&frame, "frame"}, std::pair{&small, "small"}}) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (!picture->save(&buffer, format.constData()))
                continue;
            if (bytes.size() > kLongestSeed)
                bytes.truncate(kHeaderSeed);
            QFile file(QDir(folder).filePath(QString::fromLatin1(name + ('.' + format))));
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The decoders warn about every broken picture; written out, the warnings would take most of the time.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QImageReader::setAllocationLimit(kFrameReaderAllocationLimitMB);
    if (const QString folder = qEnvironmentVariable("POLYCYTE_FUZZ_SEEDS"); !folder.isEmpty())
        WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    try {
        const QImage image = ReadFrameImage(device, QStringLiteral("fuzz"));
        Require(image.width() == 640 && image.height() == 480);
    } catch (const EImageError&) {
    }
    return 0;
}
