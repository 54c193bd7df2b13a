#include "DatabaseBackup.h"

#include "DatabaseCreator.h"
#include "InterruptCleanup.h"
#include "PolycyteError.h"
#include "UBIniSettings.h"
#include "UfrmDataModule.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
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

bool HasTrail(TDataModule1& module)
{
    QSqlQuery query(module.Database());
    if (!query.exec(QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'AUDITORIA'")))
        throw EPolycyteError(QStringLiteral("as tabelas do banco não podem ser lidas: %1").arg(query.lastError().text()));
    const bool found = query.next();
    query.finish();
    return found;
}

// Checks that the restored database is whole: its version row and the counts of its tables read; then checks its
// audit trail whole and against the backup's anchor. Throws EPolycyteError saying what is missing.
TRestoreResult CheckRestored(const QString& database, const TDatabaseConnection& connection,
                             const std::optional<TAuditAnchor>& anchor)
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
    TRestoreResult result;
    result.BackupAnchor = anchor;
    result.HasTrail = HasTrail(module);
    if (result.HasTrail) {
        TAuditTrail trail(module);
        result.Verification = trail.Verify();
        if (anchor)
            result.AnchorCheck = trail.Check(*anchor);
    }
    return result;
}

// The trail's last row, read before gbak starts: rows are only ever appended, so it is in gbak's snapshot. None
// when the trail is missing, empty or broken (problem says why when it should have been there).
std::optional<TAuditAnchor> ReadAnchor(const QString& database, const TDatabaseConnection& connection, QString& problem)
{
    try {
        TDataModule1 module;
        module.ConnectDatabase(database, connection);
        InterruptCleanup::Install();
        module.StartTransaction();
        if (!HasTrail(module))
            return std::nullopt;
        const TAuditVerification result = TAuditTrail(module).Verify();
        if (!result.Ok()) {
            problem = QStringLiteral("a trilha de auditoria foi alterada a partir do registro %1: %2")
                          .arg(result.BrokenRow)
                          .arg(result.Reason());
            return std::nullopt;
        }
        return result.Anchor();
    } catch (const std::exception& error) {
        problem = ErrorText(error);
        return std::nullopt;
    }
}

// Writes text into path whole or not at all.
void WriteWhole(const QString& path, const QByteArray& text)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
        throw EPolycyteError(QStringLiteral("Não foi possível gravar %1: %2").arg(path, out.errorString()));
}

// The hash the checksum file beside the backup gives it. Takes sha256sum's lines ("<hash>  <name>", "<hash> *<name>"):
// the one naming the backup, else the only one. Throws EPolycyteError when the file is missing or says nothing usable.
QString ExpectedSha256(const QString& file)
{
    const QString sums = ChecksumFile(file);
    const QString name = QFileInfo(file).fileName();
    if (!QFileInfo::exists(sums))
        throw EPolycyteError(
            QStringLiteral("A cópia de segurança %1 não tem ao lado o arquivo de conferência %2, que o backup grava com "
                           "ela: sem ele não há como saber se a cópia está inteira, e nada foi restaurado. Se o SHA-256 "
                           "da cópia foi anotado em outro lugar, grave-o nesse arquivo no formato do sha256sum "
                           "(\"<SHA-256>  %3\") e restaure de novo.")
                .arg(file, sums, name));
    QFile in(sums);
    if (!in.open(QIODevice::ReadOnly))
        throw EPolycyteError(QStringLiteral("Não foi possível ler o arquivo de conferência %1: %2; nada foi restaurado.")
                                 .arg(sums, in.errorString()));
    static const QRegularExpression line(QStringLiteral("^\\\\?([0-9a-fA-F]{64}) [ *](.+)$"));
    QStringList hashes;
    QString named;
    for (const QString& text : QString::fromUtf8(in.read(1 << 20)).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = line.match(text.trimmed());
        if (!match.hasMatch())
            continue;
        hashes << match.captured(1).toLower();
        if (QFileInfo(match.captured(2)).fileName() == name)
            named = hashes.last();
    }
    if (!named.isEmpty())
        return named;
    if (hashes.size() == 1)
        return hashes.first();
    throw EPolycyteError(QStringLiteral("O arquivo de conferência %1 não traz o SHA-256 de %2 no formato do sha256sum "
                                        "(\"<SHA-256>  %2\"); nada foi restaurado.")
                             .arg(sums, name));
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

QString ChecksumFile(const QString& file) { return file + QStringLiteral(".sha256"); }
QString AnchorFile(const QString& file) { return file + QStringLiteral(".ancora"); }

QString Sha256Of(const QString& file)
{
    QFile in(file);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!in.open(QIODevice::ReadOnly) || !hash.addData(&in))
        throw EPolycyteError(QStringLiteral("Não foi possível ler %1: %2").arg(file, in.errorString()));
    return QString::fromLatin1(hash.result().toHex());
}

TBackupResult Backup(const QString& database, const QString& file, const TDatabaseConnection& connection,
                     const TProgress& progress)
{
    GbakProgram(); // said before anything is written
    const QFileInfo target(file);
    if (!target.absoluteDir().exists())
        throw EPolycyteError(QStringLiteral("A pasta da cópia de segurança não existe: %1").arg(target.absolutePath()));
    if (target.isDir())
        throw EPolycyteError(QStringLiteral("%1 é uma pasta, não um arquivo").arg(target.absoluteFilePath()));
    TBackupResult result;
    // A database that cannot be opened is left to gbak, whose own message says why.
    result.Anchor = ReadAnchor(database, connection, result.AnchorProblem);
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
    // The checksum is taken of the bytes gbak wrote, before the file is given its name.
    const QString sum = Sha256Of(partial.fileName());
    std::error_code error;
    std::filesystem::rename(partial.fileName().toStdString(), target.absoluteFilePath().toStdString(), error);
    if (error)
        throw EPolycyteError(QStringLiteral("Não foi possível dar o nome %1 à cópia de segurança: %2")
                                 .arg(target.absoluteFilePath(), QString::fromStdString(error.message())));
    partial.setAutoRemove(false);
    InterruptCleanup::RemoveOnSignal(QString());
    WriteWhole(ChecksumFile(target.absoluteFilePath()), (sum + QStringLiteral("  ") + target.fileName() + '\n').toUtf8());
    // An anchor left by an earlier backup of the same name would speak for rows this one may not have.
    const QString anchorFile = AnchorFile(target.absoluteFilePath());
    if (result.Anchor)
        WriteWhole(anchorFile, (result.Anchor->Text() + '\n').toUtf8());
    else if (QFileInfo::exists(anchorFile) && !QFile::remove(anchorFile))
        throw EPolycyteError(QStringLiteral("Não foi possível remover a âncora da cópia anterior: %1").arg(anchorFile));
    return result;
}

QStringList TRestoreResult::Lines() const
{
    if (!HasTrail)
        return {QStringLiteral("O banco restaurado não tem trilha de auditoria (é de uma versão anterior a ela).")};
    QStringList lines;
    if (!Verification.Ok())
        lines << QStringLiteral("Trilha de auditoria do banco restaurado alterada a partir do registro %1: %2")
                     .arg(Verification.BrokenRow)
                     .arg(Verification.Reason());
    else
        lines << QStringLiteral("Trilha de auditoria do banco restaurado conferida: íntegra, %1 %2.")
                     .arg(Verification.Rows)
                     .arg(Verification.Rows == 1 ? QStringLiteral("registro") : QStringLiteral("registros"));
    if (const auto anchor = Verification.Anchor())
        lines << QStringLiteral("Âncora (último registro): %1").arg(anchor->Text());
    if (BackupAnchor && AnchorCheck) {
        switch (*AnchorCheck) {
        case TAnchorCheck::Held:
            lines << QStringLiteral("O banco restaurado contém o registro da âncora da cópia (%1).").arg(BackupAnchor->Text());
            break;
        case TAnchorCheck::Missing:
            lines << QStringLiteral("O banco restaurado não contém o registro %1 da âncora da cópia: faltam registros no "
                                    "fim da trilha.")
                         .arg(BackupAnchor->Id);
            break;
        case TAnchorCheck::Different:
            lines << QStringLiteral("O registro %1 do banco restaurado não tem o hash da âncora da cópia: a trilha foi "
                                    "refeita.")
                         .arg(BackupAnchor->Id);
            break;
        }
    }
    return lines;
}

bool TRestoreResult::TrailOk() const
{
    return !HasTrail || (Verification.Ok() && (!AnchorCheck || *AnchorCheck == TAnchorCheck::Held));
}

TRestoreResult Restore(const QString& file, const QString& database, const TDatabaseConnection& connection,
                       const TProgress& progress)
{
    GbakProgram();
    if (!QFileInfo(file).isFile())
        throw EPolycyteError(QStringLiteral("A cópia de segurança não foi encontrada: %1").arg(file));
    // A damaged backup may still restore, with a figure changed where nobody looks: its bytes are checked first.
    const QString expected = ExpectedSha256(file);
    if (const QString actual = Sha256Of(file); actual != expected)
        throw EPolycyteError(QStringLiteral("A cópia de segurança %1 está danificada: seu SHA-256 (%2) não é o gravado "
                                            "no backup em %3 (%4). Nada foi restaurado; use outra cópia.")
                                 .arg(file, actual, ChecksumFile(file), expected));
    std::optional<TAuditAnchor> anchor;
    if (QFile in(AnchorFile(file)); in.open(QIODevice::ReadOnly)) {
        anchor = TAuditAnchor::Parse(QString::fromUtf8(in.read(4096)));
        if (!anchor)
            throw EPolycyteError(QStringLiteral("A âncora da trilha de auditoria ao lado da cópia (%1) não está no "
                                                "formato <número>:<hash>; nada foi restaurado.")
                                     .arg(AnchorFile(file)));
    }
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
    TRestoreResult result;
    try {
        RunGbak({QStringLiteral("-c"), QStringLiteral("-v"), QFileInfo(file).absoluteFilePath(),
                 DatabaseCreator::DatabaseName(partial, connection.host)},
                connection, progress);
        result = CheckRestored(partial, connection, anchor);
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
    return result;
}

} // namespace DatabaseBackup
