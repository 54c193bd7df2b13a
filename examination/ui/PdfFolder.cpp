#include "PdfFolder.h"

#include "UBIniSettings.h"

#include <QDir>
#include <QFileDialog>

QString ChoosePdfFolder(QWidget* parent, const TPdfFolderChooser& chooser)
{
    QString last = IniSettings ? IniSettings->GetReportFolder() : QString();
    if (last.isEmpty() || !QDir(last).exists())
        last = QDir::homePath();
    return chooser ? chooser(last) : QFileDialog::getExistingDirectory(parent, QStringLiteral("Salvar PDF"), last);
}
