// polycyte-dbtool: creates, upgrades, inspects, fills, backs up and restores Polycyte databases, checks their audit
// trail and gives the accounts their server logins, for installers and scripts.
#include "AuditTrail.h"
#include "DatabaseBackup.h"
#include "DatabaseCreator.h"
#include "DatabaseSeeder.h"
#include "Dialogs.h"
#include "InterruptCleanup.h"
#include "OneTimePasswords.h"
#include "PolycyteError.h"
#include "ServerAccounts.h"
#include "ToolLogin.h"
#include "UBIniSettings.h"
#include "UDataBasePolycyte.h"
#include "UfrmDataModule.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

// Writes the text as UTF-8 followed by a newline. Results go to stdout and errors and progress to
// stderr, so a script can keep the two apart.
void Print(FILE* stream, const QString& text) { std::fprintf(stream, "%s\n", text.toUtf8().constData()); }

// Where enrol-accounts keeps the one-time passwords on an installed workstation.
const char* const kOneTimePasswordsFile = "/var/lib/polycyte/senhas-provisorias";

// The connection comes from the settings file beside the program (or --ini); --host overrides it. Settings that
// carry the password: --user overrides their login, and the password may come from the Firebird client's own
// ISC_PASSWORD variable instead, so it never has to appear on a command line. Settings without one: the person's
// own login and password, from ISC_USER and ISC_PASSWORD or asked on the terminal (ToolLogin).
ToolLogin::TToolConnection ConnectionFrom(const QCommandLineParser& options)
{
    // A settings file named with --ini must exist. The default file beside the program may be
    // absent; the connection then stays default-constructed and only the options and environment
    // below fill it.
    const QString iniFile =
        options.isSet(QStringLiteral("ini")) ? options.value(QStringLiteral("ini")) : DefaultSettingsFile();
    TDatabaseConnection connection;
    if (QFileInfo::exists(iniFile))
        connection = TBIniSettings::ReadDatabaseConnection(iniFile);
    else if (options.isSet(QStringLiteral("ini")))
        throw EPolycyteError(QStringLiteral("Arquivo de configuração não encontrado: %1").arg(iniFile));
    // --host is applied before the per-person check, so both branches connect to the overridden
    // server.
    if (options.isSet(QStringLiteral("host")))
        connection.host = options.value(QStringLiteral("host"));
    // In this branch the login comes from ISC_USER or the terminal through
    // ToolLogin::FromSettings, so a --user given here is refused rather than ignored.
    if (ServerAccounts::PerPerson(connection)) {
        if (options.isSet(QStringLiteral("user")))
            throw EPolycyteError(QStringLiteral("--user não vale quando cada pessoa entra com o seu próprio usuário "
                                                "(a configuração não guarda senha): use a variável ISC_USER"));
        return ToolLogin::FromSettings(connection);
    }
    if (options.isSet(QStringLiteral("user")))
        connection.user = options.value(QStringLiteral("user"));
    // ISC_PASSWORD, when set, replaces any password from the settings file. It is then removed
    // from this process's environment whether or not it was set, so nothing started from this
    // process afterwards inherits it.
    if (qEnvironmentVariableIsSet("ISC_PASSWORD"))
        connection.password = qEnvironmentVariable("ISC_PASSWORD");
    qunsetenv("ISC_PASSWORD");
    // With no login from the settings or --user, SYSDBA is used. For example, a missing default
    // settings file plus ISC_PASSWORD alone gives SYSDBA with that password.
    if (connection.user.isEmpty())
        connection.user = QStringLiteral("SYSDBA");
    return {connection, false};
}

// The returned pointer owns the connected data module; it is destroyed when the caller's pointer
// goes out of scope at the end of the command.
std::unique_ptr<TDataModule1> Connect(const QString& path, const ToolLogin::TToolConnection& connection)
{
    auto module = std::make_unique<TDataModule1>();
    ToolLogin::Connect(*module, path, connection);
    return module;
}

// A database whose creation was interrupted is said to be so, with the way to make it again.
void RefuseIncomplete(const QString& path, const TDatabaseConnection& connection)
{
    // Checked before any connection is attempted, so an interrupted creation is reported with its
    // own hint. Create skips this check only when --replace-incomplete is given.
    if (DatabaseCreator::State(path, connection) == DatabaseCreator::TDatabaseState::Incomplete)
        throw EPolycyteError(QStringLiteral("O banco de dados \"%1\" está incompleto: sua criação foi interrompida "
                                            "(polycyte-dbtool create --replace-incomplete o cria de novo)")
                                 .arg(path));
}

// Returns the DB_VERSION field of the first row of IBQDBINFO, refusing incomplete databases first.
QString Version(const QString& path, const ToolLogin::TToolConnection& connection)
{
    RefuseIncomplete(path, connection.Connection);
    const auto module = Connect(path, connection);
    module->Open(module->IBQDBINFO);
    // Eof straight after Open means the query gave no rows at all, so there is no version stamp to
    // show.
    if (module->IBQDBINFO.Eof())
        throw EPolycyteError(QStringLiteral("O banco de dados \"%1\" não tem carimbo de versão").arg(path));
    return module->IBQDBINFO.FieldByName(QStringLiteral("DB_VERSION")).toString();
}

// Parses a numeric option. Every option passed here has a default in main ("0", or "1" for seed),
// so an option left unset still parses. "--patients abc" fails toInt, "--patients -3" gives -3 and
// is refused, and "--patients 12" returns 12.
int Count(const QCommandLineParser& options, const char* name)
{
    bool ok = false;
    const int value = options.value(QLatin1String(name)).toInt(&ok);
    if (!ok || value < 0)
        throw EPolycyteError(QStringLiteral("--%1 precisa de um número inteiro não negativo").arg(QLatin1String(name)));
    return value;
}

void Seed(const QString& path, const ToolLogin::TToolConnection& connection, const QCommandLineParser& options)
{
    TSeedCounts counts;
    counts.patients = Count(options, "patients");
    counts.examinations = Count(options, "exams");
    counts.doctors = Count(options, "doctors");
    // Count refuses negatives and caps at INT_MAX, so this cast to an unsigned 32-bit seed never
    // wraps.
    counts.seed = static_cast<std::uint32_t>(Count(options, "seed"));
    // Refused before connecting, so nothing is written. For example, --exams 5 --patients 10
    // --doctors 0 throws, while --exams 0 with any counts passes.
    if (counts.examinations > 0 && (counts.patients == 0 || counts.doctors == 0))
        throw EPolycyteError(QStringLiteral("exames precisam de pacientes e médicos novos (--patients e --doctors)"));
    const auto module = Connect(path, connection);
    // True while the progress line has been drawn without its closing newline.
    bool lineOpen = false;
    try {
        // Each call redraws the same line with a carriage return. At done=40 and total=100 the
        // line stays open; at done==total it is ended with a newline.
        SeedDatabase(*module, counts, [&lineOpen](long long done, long long total) {
            std::fprintf(stderr, "\rgravados %lld de %lld registros", done, total);
            lineOpen = done != total;
            if (!lineOpen)
                std::fprintf(stderr, "\n");
        });
    } catch (...) {
        // The progress line is ended, so the error that follows stands on a line of its own.
        if (lineOpen)
            std::fprintf(stderr, "\n");
        // Rethrown unchanged, so main prints the error and exits with 1.
        throw;
    }
}

// The anchor given to --anchor: "<number>:<hash>", or the file a backup wrote it into.
TAuditAnchor AnchorFrom(const QString& given)
{
    // If a regular file by that name exists, its contents are parsed; otherwise the argument
    // itself is taken as the anchor text.
    QString text = given;
    if (QFileInfo(given).isFile()) {
        QFile file(given);
        if (!file.open(QIODevice::ReadOnly))
            throw EPolycyteError(QStringLiteral("Não foi possível ler a âncora %1: %2").arg(given, file.errorString()));
        // Only the first 4096 bytes are read, which is plenty for one "<number>:<hash>" line.
        text = QString::fromUtf8(file.read(4096));
    }
    // TAuditAnchor::Parse alone decides whether the text is valid. On failure the message quotes
    // at most 100 characters of the trimmed input.
    const std::optional<TAuditAnchor> anchor = TAuditAnchor::Parse(text);
    if (!anchor)
        throw EPolycyteError(QStringLiteral("--anchor precisa de <número>:<hash> (o hash com 64 dígitos hexadecimais), "
                                            "como audit-verify o mostra, ou do arquivo .ancora de uma cópia de "
                                            "segurança; recebeu \"%1\"")
                                 .arg(given.trimmed().left(100)));
    return *anchor;
}

// Checks the audit trail and says what it found: 0 when whole (and holding the anchor, when one is given), 1 naming
// the first broken row or the anchor it no longer holds.
int AuditVerify(const QString& path, const ToolLogin::TToolConnection& connection,
                const std::optional<TAuditAnchor>& anchor)
{
    // The order is: refuse incomplete, connect, demand the Administer right, then confirm the
    // table exists. A user without the right is stopped before any audit data is read.
    RefuseIncomplete(path, connection.Connection);
    const auto module = Connect(path, connection);
    RequireRight(module->User, TRight::Administer);
    // An empty result from the system table RDB$RELATIONS means no relation named AUDITORIA exists
    // yet.
    if (module->Lookup(QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'AUDITORIA'"), {}).Eof())
        throw EPolycyteError(QStringLiteral("O banco de dados \"%1\" ainda não tem trilha de auditoria: abra o cadastro de "
                                            "pacientes do Polycyte para atualizá-lo")
                                 .arg(path));
    TAuditTrail trail(*module);
    const TAuditVerification result = trail.Verify();
    // A broken chain ends the check here with 1, before any anchor is looked at.
    if (!result.Ok()) {
        Print(stdout, QStringLiteral("Trilha de auditoria alterada a partir do registro %1: %2")
                          .arg(result.BrokenRow)
                          .arg(result.Reason()));
        return 1;
    }
    // Chooses the singular or plural word from the row count, for example "1 registro" and "7
    // registros".
    Print(stdout, QStringLiteral("Trilha de auditoria íntegra: %1 %2")
                      .arg(result.Rows)
                      .arg(result.Rows == 1 ? QStringLiteral("registro") : QStringLiteral("registros")));
    // Rows cut from the end leave no trace in the chain; the anchor, kept elsewhere, shows them.
    if (const auto last = result.Anchor()) {
        // The hash and the number:hash text printed here are what a later --anchor can be given to
        // catch rows removed from the end.
        Print(stdout, QStringLiteral("Hash do último registro: %1").arg(last->Hash));
        Print(stdout, QStringLiteral("Âncora (último registro): %1").arg(last->Text()));
    }
    // With no anchor, a whole chain is the only condition for 0.
    if (!anchor)
        return 0;
    // Held gives 0. Missing (the anchored row is gone, so rows were cut from the end) and
    // Different (the row was rewritten) both give 1.
    switch (trail.Check(*anchor)) {
    case TAnchorCheck::Held:
        Print(stdout, QStringLiteral("A trilha contém o registro %1 com o hash da âncora: nada foi removido nem refeito "
                                     "até ele.")
                          .arg(anchor->Id));
        return 0;
    case TAnchorCheck::Missing:
        Print(stdout, QStringLiteral("A trilha não contém mais o registro %1 da âncora: registros do fim da trilha foram "
                                     "removidos (ela tem %2).")
                          .arg(anchor->Id)
                          .arg(result.Rows));
        return 1;
    case TAnchorCheck::Different:
        Print(stdout, QStringLiteral("O registro %1 da trilha não tem mais o hash da âncora: a trilha foi refeita até ele "
                                     "ou antes dele.")
                          .arg(anchor->Id));
        return 1;
    }
    // Reached only for a check value not listed above, which is treated as altered.
    return 1;
}

// Brings the database to the current form as the connecting login; 1 when it could not, the reason said on the
// console as the program would show it.
int Upgrade(const QString& path, const ToolLogin::TToolConnection& connection)
{
    // Same guard order as audit-verify: incomplete databases are refused and the Administer right
    // is required before any change.
    RefuseIncomplete(path, connection.Connection);
    const auto module = Connect(path, connection);
    RequireRight(module->User, TRight::Administer);
    TBDPolycyte access(*module);
    const QString before = access.GetDatabaseVersion();
    // When UpgradeDatabase reports failure, the version read beforehand is what the database
    // keeps. The exit code is 1.
    if (!access.UpgradeDatabase()) {
        Print(stderr, QStringLiteral("polycyte-dbtool: o banco de dados \"%1\" ficou na versão %2").arg(path, before));
        return 1;
    }
    const QString after = access.GetDatabaseVersion();
    // Equal versions before and after mean nothing needed upgrading; this is still a success.
    Print(stdout, before == after ? QStringLiteral("O banco de dados já está na versão %1").arg(after)
                                  : QStringLiteral("Banco de dados atualizado da versão %1 para a versão %2")
                                        .arg(before, after));
    return 0;
}

// Gives every account without a server login one, with a one-time password kept in a file only its owner reads;
// says where, never the passwords themselves.
void EnrolAccounts(const QString& path, const ToolLogin::TToolConnection& connection, const QString& passwordsFile)
{
    // The passwords file is opened and made owner-only before ServerAccounts::EnrolAccounts
    // creates any login. If the file cannot be opened, this throws while no login exists yet.
    RefuseIncomplete(path, connection.Connection);
    const auto module = Connect(path, connection);
    OneTimePasswords::TFile kept(passwordsFile);
    const QList<ServerAccounts::TEnrolled> made = ServerAccounts::EnrolAccounts(*module);
    // Append runs before the empty check, so when no login was made it is given zero lines.
    kept.Append(made, QDateTime::currentDateTime());
    if (made.isEmpty()) {
        Print(stdout, QStringLiteral("Todas as contas do Polycyte já têm o seu usuário no servidor Firebird."));
        return;
    }
    // Only the login names reach stdout; the passwords stay in the file.
    QStringList logins;
    for (const ServerAccounts::TEnrolled& account : made)
        logins << account.Login;
    Print(stdout, QStringLiteral("Contas com usuário novo no servidor Firebird: %1").arg(logins.join(QStringLiteral(", "))));
    Print(stdout, QStringLiteral("As senhas provisórias estão em %1, que só o root lê. Entregue a cada pessoa a sua: "
                                 "ela escolhe uma senha nova no primeiro login.")
                      .arg(kept.Path()));
}

} // namespace

int main(int argc, char** argv)
{
    // The application object must exist before the parser processes its arguments.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("polycyte-dbtool"));
    // Interrupt cleanup and console dialogs are installed before any database work, so later
    // prompts and interruptions are handled on the terminal.
    InterruptCleanup::Install();
    InstallDialogs(std::make_unique<TConsoleDialogs>());

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral(
        "Cria, consulta e povoa bancos de dados do Polycyte.\n"
        "  create <arquivo> [--legacy] [--replace-incomplete]\n"
        "                               cria um banco novo (nunca sobrescreve um banco completo);\n"
        "                               --legacy cria a primeira forma (versão 1.0.0.0);\n"
        "                               --replace-incomplete recria um banco cuja criação foi interrompida\n"
        "  version <arquivo>            mostra a versão do banco\n"
        "  upgrade <arquivo>            atualiza o banco para a forma atual, como o usuário que se conecta\n"
        "  enrol-accounts <arquivo> [--passwords-file <arquivo>]\n"
        "                               dá a cada conta sem usuário no servidor Firebird o seu, com uma senha\n"
        "                               provisória (trocada no primeiro login) gravada só em --passwords-file\n"
        "                               (padrão: /var/lib/polycyte/senhas-provisorias); roda como SYSDBA\n"
        "  seed <arquivo> --patients N --exams M --doctors D [--seed S]\n"
        "                               grava pacientes, exames e médicos fictícios\n"
        "  backup <arquivo> <cópia.fbk>  cópia de segurança com o gbak do Firebird (consistente com o banco em uso);\n"
        "                               grava ao lado <cópia.fbk>.sha256 (formato do sha256sum) e <cópia.fbk>.ancora\n"
        "                               (o último registro da trilha de auditoria)\n"
        "  restore <cópia.fbk> <arquivo> cria um banco novo a partir da cópia (nunca substitui um banco), depois de\n"
        "                               conferir o SHA-256 dela; confere a trilha do banco restaurado com a âncora\n"
        "  audit-verify <arquivo> [--anchor <número>:<hash> | --anchor <cópia.fbk>.ancora]\n"
        "                               confere a trilha de auditoria e mostra a âncora (número e hash do último\n"
        "                               registro); sai com 0 se íntegra (e com o registro da âncora), 1 se alterada\n"
        "                               (nomeando o primeiro registro alterado ou a âncora perdida), 2 se não pôde\n"
        "                               conferi-la\n"
        "A senha vem de polycyte.ini ([DATABASE] password) ou da variável ISC_PASSWORD. Quando polycyte.ini não\n"
        "guarda senha, cada pessoa entra com o seu usuário: ISC_USER e ISC_PASSWORD, ou perguntados no terminal."));
    // Options with a default value (the counts, seed and passwords-file) return that default from
    // value() even when absent; isSet stays false for them.
    options.addHelpOption();
    options.addOptions({
        {QStringLiteral("host"), QStringLiteral("Servidor Firebird (vazio: motor embutido)."), QStringLiteral("host")},
        {QStringLiteral("user"), QStringLiteral("Usuário do banco."), QStringLiteral("user")},
        {QStringLiteral("ini"), QStringLiteral("Arquivo de configuração a usar."), QStringLiteral("file")},
        {QStringLiteral("legacy"), QStringLiteral("Cria o banco na primeira forma (CPF obrigatório e único).")},
        {QStringLiteral("replace-incomplete"),
         QStringLiteral("Substitui um banco cuja criação foi interrompida (nunca um banco completo).")},
        {QStringLiteral("patients"), QStringLiteral("Pacientes a gravar."), QStringLiteral("N"), QStringLiteral("0")},
        {QStringLiteral("exams"), QStringLiteral("Exames a gravar."), QStringLiteral("M"), QStringLiteral("0")},
        {QStringLiteral("doctors"), QStringLiteral("Médicos a gravar."), QStringLiteral("D"), QStringLiteral("0")},
        {QStringLiteral("seed"), QStringLiteral("Semente dos dados fictícios."), QStringLiteral("S"),
         QStringLiteral("1")},
        {QStringLiteral("anchor"),
         QStringLiteral("Âncora a conferir (audit-verify): <número>:<hash>, ou o arquivo .ancora de uma cópia."),
         QStringLiteral("âncora")},
        {QStringLiteral("passwords-file"),
         QStringLiteral("Arquivo das senhas provisórias (enrol-accounts), acrescentadas ao fim; só o dono o lê."),
         QStringLiteral("arquivo"), QLatin1String(kOneTimePasswordsFile)},
    });
    options.addPositionalArgument(QStringLiteral("command"),
                                  QStringLiteral("create | version | upgrade | enrol-accounts | seed | backup | "
                                                 "restore | audit-verify"));
    options.addPositionalArgument(QStringLiteral("path"), QStringLiteral("Arquivo do banco de dados."));
    // process() itself handles --help and unrecognised options and ends the program there.
    options.process(app);

    const QStringList args = options.positionalArguments();
    const QStringList commands{QStringLiteral("create"),         QStringLiteral("version"),
                               QStringLiteral("upgrade"),        QStringLiteral("enrol-accounts"),
                               QStringLiteral("seed"),           QStringLiteral("audit-verify")};
    const QStringList copies{QStringLiteral("backup"), QStringLiteral("restore")};
    // backup and restore take two files, so three positionals; every other command takes two.
    // "version db.fdb" passes, while "backup db.fdb" has 2 instead of 3 and gets the usage text
    // with exit code 2.
    const bool copy = !args.isEmpty() && copies.contains(args[0]);
    if (args.isEmpty() || (!commands.contains(args[0]) && !copy) || args.size() != (copy ? 3 : 2)) {
        Print(stderr, QStringLiteral("uso: polycyte-dbtool create|version|upgrade|enrol-accounts|seed|audit-verify "
                                     "<arquivo> [opções], "
                                     "backup <arquivo> <cópia.fbk>, restore <cópia.fbk> <arquivo>; veja --help"));
        return 2;
    }
    // Made absolute before use. For restore this is the backup file, not the database.
    const QString path = QFileInfo(args[1]).absoluteFilePath();
    try {
        // The connection is resolved inside the try, so a missing --ini file or a refused --user
        // also ends with the error printed.
        const ToolLogin::TToolConnection login = ConnectionFrom(options);
        const TDatabaseConnection& connection = login.Connection;
        // Progress lines from backup and restore go to stderr, leaving stdout for results.
        const auto progress = [](const QString& line) { Print(stderr, line); };
        if (args[0] == QLatin1String("backup")) {
            // The backup file is made absolute too, and the checksum and anchor file names printed
            // below are derived from it.
            const QString file = QFileInfo(args[2]).absoluteFilePath();
            const DatabaseBackup::TBackupResult backup = DatabaseBackup::Backup(path, file, connection, progress);
            Print(stdout, QStringLiteral("Cópia de segurança gravada: %1").arg(file));
            Print(stdout, QStringLiteral("SHA-256 da cópia gravado em %1").arg(DatabaseBackup::ChecksumFile(file)));
            // A missing anchor is only a warning on stderr; the backup still exits with 0.
            if (backup.Anchor)
                Print(stdout, QStringLiteral("Âncora da trilha de auditoria gravada em %1: %2")
                                  .arg(DatabaseBackup::AnchorFile(file), backup.Anchor->Text()));
            else if (!backup.AnchorProblem.isEmpty())
                Print(stderr, QStringLiteral("AVISO: a âncora da trilha de auditoria não foi gravada: %1")
                                  .arg(backup.AnchorProblem));
        } else if (args[0] == QLatin1String("restore")) {
            // For restore the database to create is the second path, and the first is the backup
            // file checked against its SHA-256.
            const QString database = QFileInfo(args[2]).absoluteFilePath();
            const DatabaseBackup::TRestoreResult restored = DatabaseBackup::Restore(path, database, connection, progress);
            // The checksum file shown is the backup's, since path holds the .fbk here.
            Print(stdout, QStringLiteral("SHA-256 da cópia conferido: %1").arg(DatabaseBackup::ChecksumFile(path)));
            Print(stdout, QStringLiteral("Banco de dados restaurado: %1").arg(database));
            // The database is made either way; a trail found altered is said where a script's log shows it.
            for (const QString& line : restored.Lines())
                Print(restored.TrailOk() ? stdout : stderr,
                      (restored.TrailOk() ? QString() : QStringLiteral("AVISO: ")) + line);
        } else if (args[0] == QLatin1String("create")) {
            // Without --replace-incomplete, an interrupted database is refused with its hint
            // before Create runs. With it, the check is skipped and Create is told to replace only
            // an incomplete database.
            const bool replace = options.isSet(QStringLiteral("replace-incomplete"));
            if (!replace)
                RefuseIncomplete(path, connection);
            DatabaseCreator::Create(path, connection,
                                    options.isSet(QStringLiteral("legacy")) ? DatabaseCreator::TSchemaForm::Legacy
                                                                            : DatabaseCreator::TSchemaForm::Current,
                                    replace ? DatabaseCreator::TExisting::ReplaceIncomplete
                                            : DatabaseCreator::TExisting::Refuse);
            Print(stdout, QStringLiteral("Banco de dados criado: %1").arg(path));
        } else if (args[0] == QLatin1String("version")) {
            // Only the version string is printed, so scripts can capture it as is.
            Print(stdout, Version(path, login));
        } else if (args[0] == QLatin1String("upgrade")) {
            // Upgrade's 0 or 1 becomes the exit code directly.
            return Upgrade(path, login);
        } else if (args[0] == QLatin1String("enrol-accounts")) {
            // The passwords file, given or defaulted, is made absolute before it is opened.
            EnrolAccounts(path, login, QFileInfo(options.value(QStringLiteral("passwords-file"))).absoluteFilePath());
        } else if (args[0] == QLatin1String("audit-verify")) {
            // AnchorFrom runs inside the try, so a malformed or unreadable anchor ends in the
            // catch below with exit code 2.
            return AuditVerify(path, login,
                               options.isSet(QStringLiteral("anchor"))
                                   ? std::optional<TAuditAnchor>(AnchorFrom(options.value(QStringLiteral("anchor"))))
                                   : std::nullopt);
        } else {
            // Only seed is left here, because the command was checked against the known names
            // before the try.
            Seed(path, login, options);
        }
    } catch (const std::exception& error) {
        // ErrorText gives the exception's text, which is printed behind the program name.
        Print(stderr, QStringLiteral("polycyte-dbtool: %1").arg(ErrorText(error)));
        // A trail that could not be checked is not a trail found altered, which audit-verify says with 1.
        return args[0] == QLatin1String("audit-verify") ? 2 : 1;
    }
    // Every command that returns no code of its own ends here with 0.
    return 0;
}
