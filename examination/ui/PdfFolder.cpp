#include "PdfFolder.h"

#include "Dialogs.h"
#include "UBIniSettings.h"

#include <QDir>

QString ChoosePdfFolder()
{
    QString last = IniSettings ? IniSettings->GetReportFolder() : QString();
    if (last.isEmpty() || !QDir(last).exists())
        last = QDir::homePath();
    return Dialogs().FolderName(QStringLiteral("Salvar PDF"), last);
}
