/*
 * Picks output names that clash with no final or partial file, and keeps outputs as
 * "<final>.parcial" until Commit renames them all; the destructor deletes what is left of a set
 * never committed.
 */
#include "ReportFiles.h"

#include <QFile>

namespace {

const QString kPartial = QStringLiteral(".parcial");

bool AnyExists(const QDir& folder, const QString& base, const QStringList& extensions)
{
    for (const QString& extension : extensions)
        if (QFile::exists(folder.filePath(base + extension)) || QFile::exists(folder.filePath(base + extension + kPartial)))
            return true;
    return false;
}

} // namespace

QString FreeBaseName(const QDir& folder, const QString& reportName, std::int32_t id, const QStringList& extensions)
{
    if (!AnyExists(folder, reportName, extensions))
        return reportName;
    const QString withId = reportName + QStringLiteral(" - exame %1").arg(id);
    QString base = withId;
    // E.g. "Laudo" taken, id 42: tries "Laudo - exame 42", then "Laudo - exame 42 (2)", "(3)" and
    // so on.
    for (int k = 2; AnyExists(folder, base, extensions); ++k)
        base = withId + QStringLiteral(" (%1)").arg(k);
    return base;
}

TStagedFiles::~TStagedFiles()
{
    if (FCommitted)
        return;
    for (const QString& path : FFinal)
        QFile::remove(path + kPartial);
}

QString TStagedFiles::Stage(const QString& finalPath)
{
    FFinal << finalPath;
    QFile::remove(finalPath + kPartial);
    if (OnStage)
        OnStage(finalPath + kPartial);
    return finalPath + kPartial;
}

QString TStagedFiles::Commit()
{
    QStringList done;
    for (const QString& path : FFinal) {
        // A file that appeared meanwhile is not overwritten: rename refuses an existing target.
        if (!QFile::rename(path + kPartial, path)) {
            // Undoes the renames so no examination is left half in place; the partials not yet
            // renamed go in the destructor.
            for (const QString& renamed : done)
                QFile::remove(renamed);
            return QStringLiteral("não foi possível gravar %1").arg(path);
        }
        done << path;
    }
    FCommitted = true;
    return {};
}
