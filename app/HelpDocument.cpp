/*
 * Chooses the help document: the legacy help file in the working directory comes first, then the
 * manual's index in the program folder. The first path that is an existing regular file wins; a
 * folder with that name does not count.
 */
#include "HelpDocument.h"

#include <QDir>
#include <QFileInfo>

namespace HelpDocument {

QString Locate(const QString& workingDirectory, const QString& programFolder)
{
    for (const QString& candidate : {QDir(workingDirectory).filePath(QLatin1String(kLegacyHelpFile)),
                                     QDir(programFolder).filePath(QLatin1String(kManualIndex))}) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return QString();
}

bool IsLegacyHelpFile(const QString& document)
{
    return QFileInfo(document).fileName() == QLatin1String(kLegacyHelpFile);
}

} // namespace HelpDocument
