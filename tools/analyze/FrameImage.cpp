// Reading a stored frame for polycyte-analyze, with its checks of the file and of the picture's size.
#include "FrameImage.h"

#include "MarkerTable.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {

[[noreturn]] void Refuse(const QString& message) { throw EImageError(message.toStdString()); }

QString SizeText(QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

} // namespace

QImage ReadFrameImage(QIODevice& device, const QString& name)
{
    QImageReader reader(&device);
    const QSize frame(kFrameWidth, kFrameHeight);
    // The header's size, when the format gives one, refuses a picture before it is decoded.
    if (const QSize declared = reader.size(); declared.isValid() && declared != frame)
        Refuse(QStringLiteral("%1 tem %2, não 640x480").arg(name, SizeText(declared)));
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
