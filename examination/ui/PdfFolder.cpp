/*
 * Picks the folder for a PDF, offering the last report folder while it exists, else home.
 */
#include "PdfFolder.h"

#include "Dialogs.h"
#include "UBIniSettings.h"

#include <QDir>

QString OfferedReportFolder()
{
    const QString last = IniSettings ? IniSettings->GetReportFolder() : QString();
    return last.isEmpty() || !QDir(last).exists() ? QDir::homePath() : last;
}

QString ChoosePdfFolder() { return Dialogs().FolderName(QStringLiteral("Salvar PDF"), OfferedReportFolder()); }
