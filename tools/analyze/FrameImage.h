// Reading a stored frame for polycyte-analyze: only a regular file, only a 640x480 picture, refused from its
// header before anything larger is decoded.
#pragma once

#include <QImage>
#include <QString>
#include <stdexcept>

class QIODevice;

// An image that cannot be analysed: not a regular file, unreadable, or not 640x480. The text names the file.
class EImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The most memory, in megabytes, a picture reader may take for one picture: a 640x480 frame needs 1.2 MB at
// 32 bits a pixel; the limit stops a picture whose header gives no size from being decoded whole.
inline constexpr int kFrameReaderAllocationLimitMB = 8;

// The picture at path. Throws EImageError, without opening it, when the path is missing, a folder or not a
// regular file (a FIFO would block the reader); and when the picture is unreadable or not 640x480.
QImage LoadFrameImage(const QString& path);

// The picture read from the device, named name in the messages, with the same checks of its size: a header
// that gives a size other than 640x480 is refused before the picture is decoded. Throws EImageError.
QImage ReadFrameImage(QIODevice& device, const QString& name);
