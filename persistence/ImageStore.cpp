#include "ImageStore.h"

#include "PolycyteError.h"
#include "ProgramFolder.h"
#include "UBIniSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>

namespace ImageStore {

QString Root(const QString& programFolder, const QString& configuredRoot)
{
    if (!configuredRoot.trimmed().isEmpty())
        return QDir::cleanPath(
            QDir(programFolder).absoluteFilePath(QDir::fromNativeSeparators(configuredRoot.trimmed())));
    const QStringList folders = QDir(programFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    const bool besideProgram = std::any_of(folders.cbegin(), folders.cend(), [](const QString& name) {
        return name.compare(QLatin1String("database"), Qt::CaseInsensitive) == 0;
    });
    if (besideProgram)
        return ProgramFolder::Resolve(programFolder, QStringLiteral("DataBase"));
    return ProgramFolder::Resolve(QDir::cleanPath(programFolder + QStringLiteral("/..")),
                                  QStringLiteral("Data/DataBase"));
}

QString WorkstationRoot()
{
    return Root(ProgramFolder::Path(), IniSettings ? IniSettings->GetImagesPath() : QString());
}

QString ExaminationFolder(const QString& root, std::int32_t id)
{
    return ProgramFolder::Resolve(root, QStringLiteral("DBimages/%1").arg(id, 4, 10, QLatin1Char('0')));
}

QString Locate(const QString& storedPath, const QString& root)
{
    if (storedPath.isEmpty())
        return {};
    const QString path = QString(storedPath).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo(path).isFile())
        return path;
    // Only the examination's number and the file's own name are taken from the stored text, so a row cannot
    // point outside the root.
    static const QRegularExpression tail(QStringLiteral("(?:^|/)DBimages/(\\d{4,})/([^/]+)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = tail.match(path);
    if (!match.hasMatch() || match.captured(2) == QLatin1String(".") || match.captured(2) == QLatin1String(".."))
        return {};
    const QString found =
        ProgramFolder::Resolve(root, QStringLiteral("DBimages/%1/%2").arg(match.captured(1), match.captured(2)));
    return QFileInfo(found).isFile() ? found : QString();
}

void WriteBitmap(const QImage& image, const QString& path)
{
    QSaveFile file(path);
    if (image.isNull() || !file.open(QIODevice::WriteOnly) || !image.save(&file, "BMP") || !file.commit())
        throw EPolycyteError(QStringLiteral("Não foi possível gravar a imagem %1").arg(QDir::toNativeSeparators(path)));
}

} // namespace ImageStore
