// Reading a stored frame for polycyte-analyze, with its checks of the file and of the picture's size.
#include "FrameImage.h"

#include "MarkerTable.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <cstdlib>

namespace {

[[noreturn]] void Refuse(const QString& message) { throw EImageError(message.toStdString()); }

QString SizeText(QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

quint32 LittleEndian(const QByteArray& bytes, int at, int size)
{
    quint32 value = 0;
    for (int k = size - 1; k >= 0; --k)
        value = (value << 8) | static_cast<quint8>(bytes[at + k]);
    return value;
}

// The bytes an uncompressed bitmap's header says the file holds (its pixel data's offset and rows), or 0 when
// the header gives no such figure (a compressed or unusual bitmap, left to the reader).
qint64 DeclaredBitmapSize(QIODevice& device)
{
    // From the start of the picture, wherever the reader's look at the header has left the device.
    const qint64 position = device.pos();
    if (!device.seek(0))
        return 0;
    const QByteArray header = device.read(54);
    device.seek(position);
    if (header.size() < 54 || !header.startsWith("BM") || LittleEndian(header, 14, 4) < 40)
        return 0;
    const qint64 offset = LittleEndian(header, 10, 4);
    const qint64 width = static_cast<qint32>(LittleEndian(header, 18, 4));
    const qint64 height = std::abs(static_cast<qint64>(static_cast<qint32>(LittleEndian(header, 22, 4))));
    const qint64 bits = LittleEndian(header, 28, 2);
    const quint32 compression = LittleEndian(header, 30, 4);
    if ((compression != 0 && compression != 3) || width <= 0 || bits == 0)
        return 0;
    const qint64 stride = (width * bits + 31) / 32 * 4;
    return offset + stride * height;
}

} // namespace

QImage ReadFrameImage(QIODevice& device, const QString& name)
{
    QImageReader reader(&device);
    const QSize frame(kFrameWidth, kFrameHeight);
    // The header's size, when the format gives one, refuses a picture before it is decoded.
    if (const QSize declared = reader.size(); declared.isValid() && declared != frame)
        Refuse(QStringLiteral("%1 tem %2, não 640x480").arg(name, SizeText(declared)));
    // The bitmap reader takes pixel data cut short as black: a picture shorter than its header says is refused,
    // as a truncated PNG is.
    if (reader.format().toLower() == "bmp" && !device.isSequential()) {
        const qint64 declared = DeclaredBitmapSize(device);
        if (declared > 0 && device.size() < declared)
            Refuse(QStringLiteral("%1 está incompleta: o cabeçalho indica %2 bytes, o arquivo tem %3")
                       .arg(name)
                       .arg(declared)
                       .arg(device.size()));
    }
    const QImage image = reader.read();
    if (image.isNull())
        Refuse(QStringLiteral("não foi possível ler %1: %2").arg(name, reader.errorString()));
    if (image.size() != frame)
        Refuse(QStringLiteral("%1 tem %2, não 640x480").arg(name, SizeText(image.size())));
    return image;
}

QImage LoadFrameImage(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        Refuse(QStringLiteral("%1 não existe").arg(path));
    if (info.isDir())
        Refuse(QStringLiteral("%1 é uma pasta, não uma imagem").arg(path));
    if (!info.isFile())
        Refuse(QStringLiteral("%1 não é um arquivo comum (FIFO, soquete ou dispositivo), não uma imagem").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Refuse(QStringLiteral("não foi possível ler %1: %2").arg(path, file.errorString()));
    return ReadFrameImage(file, path);
}
