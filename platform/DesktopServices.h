// Opening a document with the viewer the desktop associates with it.
#pragma once

#include <QString>

namespace DesktopServices {

// Asks the desktop to open the file; returns false when it does not exist or no viewer takes it.
bool OpenDocument(const QString& path);

} // namespace DesktopServices
