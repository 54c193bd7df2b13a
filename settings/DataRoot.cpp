/*
 * Finds the data root as the folder of the real settings file; paths such as the hardware log are
 * built from it.
 */
#include "DataRoot.h"

#include "UBIniSettings.h"

#include <QDir>
#include <QFileInfo>


namespace DataRoot {

QString OfSettingsFile(const QString& settingsFile)
{
    const QFileInfo file(settingsFile);
    const QString target = file.canonicalFilePath();
    // A missing file has no canonical path, so its own given folder is used.
    return target.isEmpty() ? file.absolutePath() : QFileInfo(target).absolutePath();
}

QString Path() { return OfSettingsFile(IniSettings ? IniSettings->FileName() : DefaultSettingsFile()); }

QString HardwareLogPath(const QString& root) { return QDir(root).filePath(QStringLiteral("Hardware.Log")); }

} // namespace DataRoot
