/*
 * Keeps a file of one-time passwords. TFile creates the file's folder, opens the file for
 * appending, and refuses a link, a file that is not regular, or one not owned by the effective
 * user. It then sets the file to owner read-write, and Append adds one line per enrolled account
 * and syncs it to disk.
 */
#include "OneTimePasswords.h"

#include "PolycyteError.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

} // namespace

OneTimePasswords::TFile::TFile(const QString& path) : FPath(path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw EPolycyteError(QStringLiteral("Não foi possível criar a pasta %1").arg(folder));
    // Never through a link: the passwords go into this very file, or nowhere.
    FDescriptor = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                         S_IRUSR | S_IWUSR);
    if (FDescriptor < 0)
        throw EPolycyteError(QStringLiteral("Não foi possível abrir %1 para gravar as senhas provisórias: %2")
                                 .arg(path, SystemError()));
    struct stat status {};
    // Checked on the open descriptor, so the file tested is the one that gets written; an existing
    // file keeps its lines, because O_APPEND only adds.
    const bool owned = fstat(FDescriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid();
    if (!owned || fchmod(FDescriptor, S_IRUSR | S_IWUSR) != 0) {
        ::close(FDescriptor);
        FDescriptor = -1;
        throw EPolycyteError(QStringLiteral("As senhas provisórias não são gravadas em %1: o arquivo não é um arquivo "
                                            "comum só do usuário que roda a ferramenta")
                                 .arg(path));
    }
}

OneTimePasswords::TFile::~TFile()
{
    if (FDescriptor >= 0)
        ::close(FDescriptor);
}

void OneTimePasswords::TFile::Append(const QList<ServerAccounts::TEnrolled>& lines, const QDateTime& when)
{
    QByteArray text;
    // Each line holds the login, the password and this time to the minute, separated by spaces.
    const QByteArray date = when.toString(QStringLiteral("yyyy-MM-dd HH:mm")).toUtf8();
    for (const ServerAccounts::TEnrolled& line : lines)
        text += line.Login.toUtf8() + ' ' + line.Password.toUtf8() + ' ' + date + '\n';
    // Loops because write may take only part of the buffer; EINTR retries, while zero or another
    // error throws with the system's message.
    for (qsizetype written = 0; written < text.size();) {
        const ssize_t done = ::write(FDescriptor, text.constData() + written, static_cast<size_t>(text.size() - written));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            throw EPolycyteError(QStringLiteral("Não foi possível gravar as senhas provisórias em %1: %2")
                                     .arg(FPath, SystemError()));
        written += done;
    }
    // Makes sure the passwords are on disk before Append returns.
    if (fsync(FDescriptor) != 0)
        throw EPolycyteError(
            QStringLiteral("Não foi possível gravar as senhas provisórias em %1: %2").arg(FPath, SystemError()));
}
