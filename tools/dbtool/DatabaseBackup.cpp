#include "DatabaseBackup.h"

#include "DatabaseCreator.h"
#include "InterruptCleanup.h"
#include "PolycyteError.h"
#include "UBIniSettings.h"
#include "UfrmDataModule.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <csignal>
#include <filesystem>
#include <sys/prctl.h>

namespace DatabaseBackup {

namespace {

// The longest gbak may go without printing a line before it is taken for stuck.
constexpr int kSilenceLimitMs = 120000;

// Runs gbak with the arguments; the user and password go in the Firebird client's own environment variables,
// never on a command line that every user of the machine can list. gbak's standard input is closed: it asks
// there what to do about a backup that ends early ("Press return to reopen that file"), and nobody would ever
// answer. Throws EPolycyteError with gbak's last lines when it fails, and when it stays silent for too long.
void RunGbak(const QStringList& arguments, const TDatabaseConnection& connection, const TProgress& progress)
{
    QProcess gbak;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ISC_USER"), connection.user);
    environment.insert(QStringLiteral("ISC_PASSWORD"), connection.password);
    gbak.setProcessEnvironment(environment);
    gbak.setProcessChannelMode(QProcess::MergedChannels);
    gbak.setStandardInputFile(QProcess::nullDevice());
    // gbak never outlives the tool, even when a signal ends it before gbak is registered to be stopped.
    gbak.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    gbak.start(GbakProgram(), arguments);
    if (!gbak.waitForStarted())
        throw EPolycyteError(QStringLiteral("Não foi possível executar o gbak: %1").arg(gbak.errorString()));
    InterruptCleanup::StopOnSignal(static_cast<pid_t>(gbak.processId()));
    QStringList last;
    const auto keep = [&](const QString& line) {
        if (line.isEmpty())
            return;
        last << line;
        if (last.size() > 5)
            last.removeFirst();
        if (progress)
            progress(line);
    };
    const auto take = [&] {
        bool read = false;
        while (gbak.canReadLine()) {
            keep(QString::fromLocal8Bit(gbak.readLine()).trimmed());
            read = true;
        }
        return read;
    };
    QElapsedTimer silence;
    silence.start();
    bool stuck = false;
    while (!gbak.waitForFinished(200)) {
        if (take())
            silence.restart();
        else if (silence.elapsed() > kSilenceLimitMs) {
            stuck = true;
            gbak.kill();
            gbak.waitForFinished(5000);
            break;
        }
    }
    InterruptCleanup::StopOnSignal(0);
    take();
    // A question gbak asked ends without a line break: it is part of the reason too.
    keep(QString::fromLocal8Bit(gbak.readAll()).trimmed());
    const QString reason = last.isEmpty() ? QStringLiteral("(o gbak não disse por quê)") : last.join(QLatin1Char('\n'));
    if (stuck)
        throw EPolycyteError(QStringLiteral("O gbak ficou %1 s sem responder e foi interrompido:\n%2")
                                 .arg(kSilenceLimitMs / 1000)
                                 .arg(reason));
    if (gbak.exitStatus() != QProcess::NormalExit || gbak.exitCode() != 0)
        throw EPolycyteError(QStringLiteral("O gbak falhou (código %1):\n%2")
                                 .arg(gbak.exitStatus() == QProcess::NormalExit ? gbak.exitCode() : -1)
                                 .arg(reason));
}

// Checks that the restored database is whole: its version row and the counts of its tables read. Throws
// EPolycyteError saying what is missing.
void CheckRestored(const QString& database, const TDatabaseConnection& connection)
{
    TDataModule1 module;
    module.ConnectDatabase(database, connection);
    InterruptCleanup::Install(); // the client library may have taken the signals over while attaching
    module.StartTransaction();
    QSqlQuery query(module.Database());
    if (!query.exec(QStringLiteral("select DB_VERSION from DB_INFO")) || !query.next() ||
        query.value(0).toString().trimmed().isEmpty())
        throw EPolycyteError(QStringLiteral("o banco restaurado não tem o carimbo de versão (DB_INFO)"));
    for (const char* table : {"PACIENTE", "MEDICO", "EXAME"})
        if (!query.exec(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))) || !query.next())
            throw EPolycyteError(QStringLiteral("a tabela %1 do banco restaurado não pode ser lida: %2")
                                     .arg(QLatin1String(table), query.lastError().text()));
    query.finish();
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
    {
        // The partial file is registered for removal before a signal can end the tool.
        const InterruptCleanup::TSignalsHeld held;
        if (!partial.open())
            throw EPolycyteError(
                QStringLiteral("Não foi possível gravar em %1: %2").arg(target.absolutePath(), partial.errorString()));
        InterruptCleanup::RemoveOnSignal(partial.fileName());
    }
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
    InterruptCleanup::RemoveOnSignal(QString());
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
    // The database is restored under a temporary name and given its own only once gbak succeeded and the result
    // checks out: a restore that does not finish leaves nothing at the path that could pass for a database.
    const QString partial = database + QStringLiteral(".restaurando");
    if (QFileInfo::exists(partial) && !QFile::remove(partial))
        throw EPolycyteError(QStringLiteral("Não foi possível remover a restauração interrompida anterior: %1").arg(partial));
    InterruptCleanup::RemoveOnSignal(partial);
    try {
        RunGbak({QStringLiteral("-c"), QStringLiteral("-v"), QFileInfo(file).absoluteFilePath(),
                 DatabaseCreator::DatabaseName(partial, connection.host)},
                connection, progress);
        CheckRestored(partial, connection);
        std::error_code error;
        std::filesystem::rename(partial.toStdString(), database.toStdString(), error);
        if (error)
            throw EPolycyteError(QStringLiteral("Não foi possível dar o nome %1 ao banco restaurado: %2")
                                     .arg(database, QString::fromStdString(error.message())));
    } catch (const std::exception& error) {
        InterruptCleanup::RemoveOnSignal(QString());
        const bool removed = !QFileInfo::exists(partial) || QFile::remove(partial);
        const EPolycyteError* own = dynamic_cast<const EPolycyteError*>(&error);
        const QString reason = own ? own->Message() : QString::fromUtf8(error.what());
        throw EPolycyteError(QStringLiteral("A restauração de %1 não terminou; nenhum banco de dados foi criado em %2.\n%3%4")
                                 .arg(file, database, reason,
                                      removed ? QString()
                                              : QStringLiteral("\nO arquivo parcial %1 não pôde ser removido.").arg(partial)));
    }
    InterruptCleanup::RemoveOnSignal(QString());
}

} // namespace DatabaseBackup
