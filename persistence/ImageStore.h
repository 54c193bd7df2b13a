// Where the pictures of stored examinations live: the image root of a workstation, the folder of one examination
// below it, a picture written so that no reader sees it half done, and a stored picture path found again on a
// workstation that mounts the shared root at another path.
#pragma once

#include <QFileDevice>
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

// The file a stored picture path of examination id names on this workstation: <root>/DBimages/NNNN/<file> when
// the stored path ends in DBimages/NNNN/<file> and that file exists, else the path itself when it exists
// (backslashes of older rows read as separators). Either must lie, after symlinks, inside the examination's
// own folder below the root: a picture anywhere else is never read. Empty when there is no such file; then
// `refusal`, when given, says why a file that exists was refused (empty when there was none).
QString Locate(const QString& storedPath, const QString& root, std::int32_t id, QString* refusal = nullptr);

// Why pictures may not be written into the folder of an examination: it, or a picture file already in it,
// resolves (after symlinks) outside the root's DBimages. Empty when they may.
QString WriteRefusal(const QString& folder, const QString& root);

// A patient's pictures are read by the clinic's workstations, whose users share the data's group, and by no one
// else: the group's users also save an examination again, which replaces its pictures (a file is only replaced by
// one who may write it).
inline constexpr QFileDevice::Permissions kPicturePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                QFileDevice::ReadGroup | QFileDevice::WriteGroup;
// An examination's folder is made as every shared folder is (SharedFiles::kFolderMode).

// Writes the image as a bitmap (kPicturePermissions) under a temporary name beside path and renames it to path, so
// that another workstation reading the file meanwhile sees the old picture or the new one, never part of one. Throws
// EPolycyteError naming the path when the image is empty or cannot be written; nothing is left behind then.
void WriteBitmap(const QImage& image, const QString& path);

} // namespace ImageStore
