// The one-time passwords file: owner-only however it was found, lines added at the end, never written through a link.
#include "OneTimePasswords.h"
#include "PolycyteError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Permission bits of the path itself, read with lstat so a link is not followed; 0 when the path
// does not exist.
unsigned Mode(const QString& path)
{
    struct stat status {};
    return lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

QString Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The expected lines show the time only to the minute, so the seconds here never appear in the
// file.
const QDateTime kWhen(QDate(2025, 3, 4), QTime(7, 5, 9));

TEST(OneTimePasswordsTest, LinesAreAddedToAnOwnerOnlyFileWhateverItsModeWas)
{
    QTemporaryDir folder;
    // The nested folders do not exist yet, so the TFile constructor has to create them.
    const QString path = folder.filePath(QStringLiteral("lib/polycyte/senhas-provisorias"));
    {
        OneTimePasswords::TFile file(path);
        EXPECT_EQ(Mode(path), 0600u) << "made before any line is written";
        file.Append({{QStringLiteral("admin"), QStringLiteral("Q7x2Lm9p")}, {QStringLiteral("maria"), QStringLiteral("a'b c")}},
                    kWhen);
    }
    // Widening the mode to 0644 checks that opening the file again narrows it back to 0600.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    {
        OneTimePasswords::TFile file(path);
        file.Append({{QStringLiteral("joao"), QStringLiteral("Zz9")}}, kWhen.addDays(1));
        // An empty batch must add no line.
        file.Append({}, kWhen);
    }
    EXPECT_EQ(Mode(path), 0600u);
    // The third line follows the first two, so reopening appends instead of truncating; a password
    // with a quote or a space is written as it is.
    EXPECT_EQ(Read(path), QStringLiteral("admin Q7x2Lm9p 2025-03-04 07:05\n"
                                         "maria a'b c 2025-03-04 07:05\n"
                                         "joao Zz9 2025-03-05 07:05\n"));
}

TEST(OneTimePasswordsTest, ALinkInTheFilesPlaceIsRefusedAndItsTargetLeftAlone)
{
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("elsewhere"));
    const QString path = folder.filePath(QStringLiteral("senhas-provisorias"));
    QFile made(target);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    // QFile::link makes a symbolic link here, so the path reaches the target through a link.
    ASSERT_TRUE(QFile::link(target, path));
    EXPECT_THROW(OneTimePasswords::TFile{path}, EPolycyteError);
    // Mode 0604 and empty content show that TFile neither changed the target's mode nor wrote to
    // it.
    EXPECT_EQ(Mode(target), 0604u);
    EXPECT_TRUE(Read(target).isEmpty());
}

} // namespace
