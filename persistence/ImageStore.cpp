/*
 * Resolves where examination pictures live and makes sure every picture read or written stays,
 * after symlinks, inside the folder it belongs to. Root chooses the image root and
 * ExaminationFolder derives one examination's folder from it. Locate turns a stored path into a
 * file inside that folder, and WriteRefusal vets a folder before anything is written into it. Both
 * rely on Inside for the containment test, and WriteBitmap writes each picture through QSaveFile.
 */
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
    // A configured root is trimmed, and a relative one is taken from the program folder; cleanPath
    // folds "." and ".." segments, so program folder /opt/p with "imgs" gives /opt/p/imgs.
    if (!configuredRoot.trimmed().isEmpty())
        return QDir::cleanPath(
            QDir(programFolder).absoluteFilePath(QDir::fromNativeSeparators(configuredRoot.trimmed())));
    // The folder names are listed and compared without regard to case, rather than one path being
    // tested for existence, so "DataBase", "DATABASE" and a hidden folder all count on a
    // case-sensitive file system.
    const QStringList folders = QDir(programFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    const bool besideProgram = std::any_of(folders.cbegin(), folders.cend(), [](const QString& name) {
        return name.compare(QLatin1String("database"), Qt::CaseInsensitive) == 0;
    });
    if (besideProgram)
        return ProgramFolder::Resolve(programFolder, QStringLiteral("DataBase"));
    // Without such a folder the root is one level up: program folder /opt/p gives
    // /opt/Data/DataBase.
    return ProgramFolder::Resolve(QDir::cleanPath(programFolder + QStringLiteral("/..")),
                                  QStringLiteral("Data/DataBase"));
}

QString WorkstationRoot()
{
    return Root(ProgramFolder::Path(), IniSettings ? IniSettings->GetImagesPath() : QString());
}

QString ExaminationFolder(const QString& root, std::int32_t id)
{
    // The id is padded with zeros to at least four digits: 7 gives DBimages/0007, while 12345
    // stays DBimages/12345.
    return ProgramFolder::Resolve(root, QStringLiteral("DBimages/%1").arg(id, 4, 10, QLatin1Char('0')));
}

namespace {

// True when path exists and, after symlinks, lies inside folder (which must exist too).
bool Inside(const QString& path, const QString& folder)
{
    // canonicalFilePath is empty for a path that does not exist, so a missing file or folder is
    // never inside.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // The trailing '/' keeps /r/DBimages/0007 from matching /r/DBimages/00070/x, and the folder
    // itself does not count as inside itself.
    return !canonicalFolder.isEmpty() && !canonical.isEmpty() &&
           canonical.startsWith(canonicalFolder + QLatin1Char('/'));
}

} // namespace

QString Locate(const QString& storedPath, const QString& root, std::int32_t id, QString* refusal)
{
    if (refusal)
        refusal->clear();
    if (storedPath.isEmpty())
        return {};
    // The folder comes from the id and not from the stored text, so a stored path naming another
    // examination's number is still judged against this examination's folder.
    const QString folder = ExaminationFolder(root, id);
    const QString path = QString(storedPath).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Only the examination's number and the file's own name are taken from the stored text.
    static const QRegularExpression tail(QStringLiteral("(?:^|/)DBimages/(\\d{4,})/([^/]+)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = tail.match(path);
    QStringList candidates;
    // Stored "D:\\old\\DBimages\\0007\\Crop.bmp" becomes "D:/old/DBimages/0007/Crop.bmp", and
    // <root>/DBimages/0007/Crop.bmp is tried before that path itself; a last part of "." or ".."
    // would name a folder, not a file.
    if (match.hasMatch() && match.captured(2) != QLatin1String(".") && match.captured(2) != QLatin1String(".."))
        candidates << ProgramFolder::Resolve(root,
                                             QStringLiteral("DBimages/%1/%2").arg(match.captured(1), match.captured(2)));
    candidates << path;
    QString outside;
    // The first candidate that exists and lies inside the folder wins. An existing one outside is
    // remembered, the later one overwriting the earlier, and is only reported.
    for (const QString& candidate : candidates) {
        if (!QFileInfo(candidate).isFile())
            continue;
        if (Inside(candidate, folder))
            return candidate;
        outside = candidate;
    }
    // The refusal is filled only when a file existed but lay outside; when no candidate exists, it
    // stays cleared.
    if (refusal && !outside.isEmpty())
        *refusal = QStringLiteral("A imagem \"%1\" do exame %2 fica fora da pasta de imagens desse exame (%3) e não "
                                  "foi usada.")
                       .arg(QDir::toNativeSeparators(storedPath))
                       .arg(id)
                       .arg(QDir::toNativeSeparators(folder));
    return {};
}

QString WriteRefusal(const QString& folder, const QString& root)
{
    const QString images = ProgramFolder::Resolve(root, QStringLiteral("DBimages"));
    const auto refused = [&](const QString& path) {
        return QStringLiteral("A pasta de imagens %1 leva para fora da pasta de imagens dos exames (%2); nada foi "
                              "gravado nela.")
            .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(images));
    };
    // A folder that does not exist yet passes this test, while an existing one must resolve inside
    // the root's DBimages.
    if (QFileInfo::exists(folder) && !Inside(folder, images))
        return refused(folder);
    for (const char* name : {"Original.bmp", "Crop.bmp", "Process.bmp"}) {
        const QString file = QDir(folder).filePath(QLatin1String(name));
        // The symlink test comes first, so a link is refused even when its target would lie inside
        // the folder.
        if (QFileInfo(file).isSymLink() || (QFileInfo::exists(file) && !Inside(file, folder)))
            return refused(file);
    }
    return {};
}

void WriteBitmap(const QImage& image, const QString& path)
{
    QSaveFile file(path);
    // Each step short-circuits the next, and any failure throws. Permissions are set on the
    // temporary file before the image is written, so the renamed file carries them; a QSaveFile
    // left without commit discards its temporary file.
    if (image.isNull() || !file.open(QIODevice::WriteOnly) || !file.setPermissions(kPicturePermissions) ||
        !image.save(&file, "BMP") || !file.commit())
        throw EPolycyteError(QStringLiteral("Não foi possível gravar a imagem %1").arg(QDir::toNativeSeparators(path)));
}

} // namespace ImageStore
