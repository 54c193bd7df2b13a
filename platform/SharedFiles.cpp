/*
 * Creates the shared folders with POSIX calls. MissingFolders walks up from the cleaned absolute
 * path to the first ancestor that exists. MakeFolder then creates each missing folder, outermost
 * first, and gives kFolderMode to those the effective user owns. MakeFolderWithMode also gives the
 * target its exact mode. Failures become EPolycyteError through Refuse, carrying the system's text
 * for errno.
 */
#include "SharedFiles.h"

#include "PolycyteError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace SharedFiles {

namespace {

// The folders of `folder` that do not exist yet, outermost first.
QStringList MissingFolders(const QString& folder)
{
    QStringList missing;
    // Example: for /data/a/b where only /data exists, the loop prepends /data/a/b, then /data/a,
    // and returns [/data/a, /data/a/b].
    for (QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); !QFileInfo::exists(path);) {
        missing.prepend(path);
        const QString parent = QFileInfo(path).absolutePath();
        // At the root the parent equals the path, so the walk stops there.
        if (parent == path)
            break;
        path = parent;
    }
    return missing;
}

[[noreturn]] void Refuse(const QString& folder, int error)
{
    throw EPolycyteError(QStringLiteral("Não foi possível criar a pasta %1: %2")
                             .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(std::strerror(error))));
}

} // namespace

bool SetMode(const QString& path, unsigned mode)
{
    return ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) == 0;
}

unsigned Mode(const QString& path)
{
    struct stat facts {};
    if (::stat(QFile::encodeName(path).constData(), &facts) != 0)
        return 0;
    // Drops the file-type bits of st_mode and keeps the permission, setuid, setgid and sticky
    // bits.
    return facts.st_mode & 07777;
}

void MakeFolder(const QString& folder)
{
    for (const QString& path : MissingFolders(folder)) {
        // Another workstation may make the same folder at the same moment: that one is as good as ours.
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
            Refuse(path, errno);
        // A folder someone else made first keeps that user's mode, because chmod on another user's
        // folder fails; folders we own get the mode explicitly, whatever the umask gave them.
        if (QFileInfo(path).isDir() && QFileInfo(path).ownerId() == ::geteuid() && !SetMode(path, kFolderMode))
            Refuse(path, errno);
    }
    // An existing plain file at the path also passes mkdir as EEXIST, so it is refused here.
    if (!QFileInfo(folder).isDir())
        Refuse(folder, ENOTDIR);
}

void MakeFolderWithMode(const QString& folder, unsigned mode)
{
    MakeFolder(folder);
    // Applied even when the folder already existed, which MakeFolder alone does not do.
    if (!SetMode(folder, mode))
        Refuse(folder, errno);
}

} // namespace SharedFiles
