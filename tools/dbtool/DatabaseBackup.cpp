#include "DatabaseBackup.h"

#include "DatabaseCreator.h"
#include "PolycyteError.h"
#include "UBIniSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <filesystem>

namespace DatabaseBackup {

namespace {

// Runs gbak with the arguments; the user and password go in the Firebird client's own environment variables,
// never on a command line that every user of the machine can list. Returns gbak's last lines on failure.
void RunGbak(const QStringList& arguments, const TDatabaseConnection& connection, const TProgress& progress)
{
    QProcess gbak;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ISC_USER"), connection.user);
    environment.insert(QStringLiteral("ISC_PASSWORD"), connection.password);
    gbak.setProcessEnvironment(environment);
    gbak.setProcessChannelMode(QProcess::MergedChannels);
    gbak.start(GbakProgram(), arguments);
    if (!gbak.waitForStarted())
        throw EPolycyteError(QStringLiteral("Não foi possível executar o gbak: %1").arg(gbak.errorString()));
    QStringList last;
    const auto take = [&] {
        while (gbak.canReadLine()) {
            const QString line = QString::fromLocal8Bit(gbak.readLine()).trimmed();
            if (line.isEmpty())
                continue;
            last << line;
            if (last.size() > 5)
                last.removeFirst();
            if (progress)
                progress(line);
        }
    };
    while (!gbak.waitForFinished(200))
        take();
    take();
    if (const QString rest = QString::fromLocal8Bit(gbak.readAll()).trimmed(); !rest.isEmpty())
        last << rest;
    if (gbak.exitStatus() != QProcess::NormalExit || gbak.exitCode() != 0)
        throw EPolycyteError(QStringLiteral("O gbak falhou (código %1):\n%2")
                                 .arg(gbak.exitStatus() == QProcess::NormalExit ? gbak.exitCode() : -1)
                                 .arg(last.join(QLatin1Char('\n'))));
}

} // namespace

QString GbakProgram()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gbak"));
    if (program.isEmpty())
        throw EPolycyteError(QStringLiteral("O programa gbak do Firebird não foi encontrado; instale o pacote "
                                            "firebird3.0-utils (apt-get install firebird3.0-utils)."));
    return program;
}

void Backup(const QString& database, const QString& file, const TDatabaseConnection& connection,
            const TProgress& progress)
{
    GbakProgram(); // said before anything is written
    const QFileInfo target(file);
    if (!target.absoluteDir().exists())
        throw EPolycyteError(QStringLiteral("A pasta da cópia de segurança não existe: %1").arg(target.absolutePath()));
    if (target.isDir())
        throw EPolycyteError(QStringLiteral("%1 é uma pasta, não um arquivo").arg(target.absoluteFilePath()));
    // The patients' records are in the backup: it is made owner-only before gbak writes into it.
    QTemporaryFile partial(target.absoluteFilePath() + QStringLiteral(".XXXXXX.parcial"));
    if (!partial.open())
        throw EPolycyteError(
            QStringLiteral("Não foi possível gravar em %1: %2").arg(target.absolutePath(), partial.errorString()));
    partial.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    partial.close();
    RunGbak({QStringLiteral("-b"), QStringLiteral("-v"), DatabaseCreator::DatabaseName(database, connection.host),
             partial.fileName()},
            connection, progress);
    std::error_code error;
    std::filesystem::rename(partial.fileName().toStdString(), target.absoluteFilePath().toStdString(), error);
    if (error)
        throw EPolycyteError(QStringLiteral("Não foi possível dar o nome %1 à cópia de segurança: %2")
                                 .arg(target.absoluteFilePath(), QString::fromStdString(error.message())));
    partial.setAutoRemove(false);
}

void Restore(const QString& file, const QString& database, const TDatabaseConnection& connection,
             const TProgress& progress)
{
    GbakProgram();
    if (!QFileInfo(file).isFile())
        throw EPolycyteError(QStringLiteral("A cópia de segurança não foi encontrada: %1").arg(file));
    // Anything at the path counts, a file that is not a database as well; gbak is asked to create, which it
    // refuses over an existing database the server sees and this machine does not.
    bool occupied = QFileInfo::exists(database);
    try {
        occupied = occupied || DatabaseCreator::State(database, connection) != DatabaseCreator::TDatabaseState::Missing;
    } catch (const EPolycyteError&) {
        occupied = true;
    }
    if (occupied)
        throw EPolycyteError(QStringLiteral("Já existe um arquivo em %1: a restauração nunca substitui um banco de "
                                            "dados; escolha um arquivo novo.")
                                 .arg(database));
    RunGbak({QStringLiteral("-c"), QStringLiteral("-v"), QFileInfo(file).absoluteFilePath(),
             DatabaseCreator::DatabaseName(database, connection.host)},
            connection, progress);
}

} // namespace DatabaseBackup
