// Where the pictures of stored examinations live: the image root of a workstation, the folder of one examination
// below it, a picture written so that no reader sees it half done, and a stored picture path found again on a
// workstation that mounts the shared root at another path.
#pragma once

#include <QString>
#include <cstdint>

class QImage;

namespace ImageStore {

// The folder that holds DBimages. A configured root (relative paths are taken from the program folder) is used
// as it is; without one the pictures stay beside the program: <program>/DataBase when the program folder holds
// a folder named "database" in any case, else <program>/../Data/DataBase.
QString Root(const QString& programFolder, const QString& configuredRoot);

// This workstation's root: Root of the running program's folder and [DATABASE] imagesPath of the loaded
// settings (beside the program when no settings are loaded).
QString WorkstationRoot();

// <root>/DBimages/<id, at least four digits>; parts that exist are matched without regard to case.
QString ExaminationFolder(const QString& root, std::int32_t id);

// The file a stored picture path names on this workstation: the path itself when it exists (backslashes of
// older rows read as separators), else <root>/DBimages/NNNN/<file> when the stored path ends in
// DBimages/NNNN/<file> and that file exists. Empty when neither exists.
QString Locate(const QString& storedPath, const QString& root);

// Writes the image as a bitmap under a temporary name beside path and renames it to path, so that another
// workstation reading the file meanwhile sees the old picture or the new one, never part of one. Throws
// EPolycyteError naming the path when the image is empty or cannot be written; nothing is left behind then.
void WriteBitmap(const QImage& image, const QString& path);

} // namespace ImageStore
