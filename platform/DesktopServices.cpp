#include "DesktopServices.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace DesktopServices {

bool OpenDocument(const QString& path)
{
    const QFileInfo file(path);
    return file.isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

} // namespace DesktopServices
