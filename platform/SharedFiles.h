// Folders and files under the data root belong to the clinic's group: every member of it saves, reviews, reprints
// and signs what another member wrote. Their modes are set explicitly after creation, never left to the umask of
// whoever made them first, and folders keep their setgid bit so what is made inside them takes the group too.
#pragma once

#include <QFileDevice>
#include <QString>

namespace SharedFiles {

// rwxrws---: the group's members make and replace files inside; others have no access.
inline constexpr unsigned kFolderMode = 02770;
// rw-rw----: a file every member of the group appends to or rewrites (the instrument log).
inline constexpr unsigned kWritableFileMode = 0660;
// rwx------: a folder of one user's own (an unsaved examination kept for that user's next start).
inline constexpr unsigned kPersonalFolderMode = 0700;

// Makes `folder` and each missing folder above it, each given kFolderMode. Folders that exist already are left
// as they are. Throws EPolycyteError naming the folder that could not be made.
void MakeFolder(const QString& folder);

// Makes `folder` (and missing folders above it, as MakeFolder does), then gives it `mode` exactly; an existing
// folder gets `mode` too. Throws EPolycyteError naming the folder.
void MakeFolderWithMode(const QString& folder, unsigned mode);

// Gives an existing file or folder `mode` exactly (setuid, setgid and sticky bits included). False when the mode
// could not be set (another user's file, a file that went away).
bool SetMode(const QString& path, unsigned mode);

// The permission bits of a path as the system has them, setgid included; 0 when it does not exist.
unsigned Mode(const QString& path);

} // namespace SharedFiles
