/*
 * Finds the executable's folder whether or not an application object exists. Resolves relative
 * paths part by part, matching each part that is missing as written against the folder's entries
 * without regard to case.
 */
#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ProgramFolder {

QString Path()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without a QCoreApplication, the folder comes from the /proc/self/exe link to the running
    // executable.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

QString WorkingDirectory() { return QDir::currentPath(); }

QString Resolve(const QString& folder, const QString& relativePath)
{
    QString result = folder;
    const QStringList parts =
        QString(relativePath).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const QDir dir(result);
        QString name = part;
        // The first entry that matches ignoring case wins. With no match the part stays as
        // written, and later parts are then looked for under a folder that may not exist.
        if (!dir.exists(part)) {
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            for (const QString& entry : entries) {
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    name = entry;
                    break;
                }
            }
        }
        result = dir.filePath(name);
    }
    return result;
}

QString VersionText() { return QStringLiteral(POLYCYTE_VERSION_TEXT); }

} // namespace ProgramFolder
