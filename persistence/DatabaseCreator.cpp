/*
 * Builds Firebird databases from the schema and role scripts stored as program resources, and
 * tells whether a database is missing, incomplete or complete. Create first asks State, drops an
 * incomplete database only when the caller allows it, and creates the empty file through the
 * client library. It then runs every schema statement over a module connection, committing after
 * each, and adds the roles in the current form. The version row is written last, so State can use
 * its presence to tell a finished database from an interrupted one. StatementsOf splits each
 * script into statements on its terminator, which SET TERM may change.
 */
#include "DatabaseCreator.h"
#include "ExamUids.h"

#include "PolycyteError.h"
#include "ServerAccounts.h"
#include "SqlError.h"
#include "UBIniSettings.h"
#include "UfrmDataModule.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <ibase.h>

namespace DatabaseCreator {

namespace {

// Only for such a host does State look for the file on disk before connecting.
bool IsLocalHost(const QString& host)
{
    return host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           host == QLatin1String("127.0.0.1") || host == QLatin1String("::1");
}

// Turns the text into a SQL string literal by doubling each quote: O'Neil becomes 'O''Neil'.
QString Quoted(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

QString StatusText(const ISC_STATUS* status)
{
    QString text;
    char buffer[512];
    const ISC_STATUS* cursor = status;
    // fb_interpret writes one message per call into the buffer and advances the cursor through the
    // status vector; the messages are joined with " - " until it returns zero.
    while (fb_interpret(buffer, sizeof buffer, &cursor)) {
        if (!text.isEmpty())
            text += QLatin1String(" - ");
        text += QString::fromUtf8(buffer);
    }
    return text;
}

// CREATE DATABASE is the one statement that needs no connection, so it goes through the client library.
void CreateEmptyFile(const QString& name, const TDatabaseConnection& connection)
{
    // Page size and default character set are fixed here, and each name, user and password goes in
    // as a quoted literal.
    const QByteArray statement =
        (QStringLiteral("CREATE DATABASE %1 USER %2 PASSWORD %3 PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252")
             .arg(Quoted(name), Quoted(connection.user), Quoted(connection.password)))
            .toUtf8();
    ISC_STATUS_ARRAY status{};
    isc_db_handle database = 0;
    isc_tr_handle transaction = 0;
    // Both handles start at zero; the attachment that CREATE DATABASE leaves is detached at once,
    // and the schema is then run over a module connection of its own.
    if (isc_dsql_execute_immediate(status, &database, &transaction, 0, statement.constData(), SQL_DIALECT_V6,
                                   nullptr)) {
        throw EDatabaseError(
            QStringLiteral("Não foi possível criar o banco de dados \"%1\": %2").arg(name, StatusText(status)));
    }
    isc_detach_database(status, &database);
}

// DROP DATABASE needs the database attached alone, so it too goes through the client library.
void DropDatabase(const QString& name, const TDatabaseConnection& connection)
{
    // The parameter buffer is a version byte followed, for the user and the password, by a tag,
    // one length byte and the bytes; that single length byte is why values over 255 bytes are
    // refused.
    QByteArray parameters(1, static_cast<char>(isc_dpb_version1));
    for (const auto& [tag, value] : {std::pair{isc_dpb_user_name, connection.user.toUtf8()},
                                     std::pair{isc_dpb_password, connection.password.toUtf8()}}) {
        if (value.size() > 255)
            throw EPolycyteError(QStringLiteral("Usuário ou senha longos demais para o Firebird"));
        parameters.append(static_cast<char>(tag)).append(static_cast<char>(value.size())).append(value);
    }
    const QByteArray file = name.toUtf8();
    ISC_STATUS_ARRAY status{};
    isc_db_handle database = 0;
    if (isc_attach_database(status, 0, file.constData(), &database, static_cast<short>(parameters.size()),
                            parameters.constData()) ||
        isc_drop_database(status, &database)) {
        // The reason is read before the detach, which reuses the same status vector.
        const QString reason = StatusText(status);
        // The handle is set only when the attach succeeded and the drop then failed.
        if (database)
            isc_detach_database(status, &database);
        throw EDatabaseError(
            QStringLiteral("Não foi possível apagar o banco de dados incompleto \"%1\": %2").arg(name, reason));
    }
}

} // namespace

QString DatabaseName(const QString& path, const QString& host)
{
    // Host "srv" with path "/data/p.fdb" gives "srv:/data/p.fdb"; a local database is named by its
    // path alone.
    return host.isEmpty() ? path : host + QLatin1Char(':') + path;
}

namespace {

QStringList StatementsOf(const QString& resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw EPolycyteError(QStringLiteral("O esquema do banco de dados não está no programa"));
    // "SET TERM <new> <old>" changes the terminator, as in isql, around statements with ";" inside them.
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s+(\\S+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList statements;
    QString current;
    QString terminator = QStringLiteral(";");
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // Only whole comment lines are skipped; a "--" after code on the same line stays in the
        // statement.
        if (line.trimmed().startsWith(QLatin1String("--")) || line.trimmed().isEmpty())
            continue;
        // SET TERM is honoured only between statements and only when its second word is the
        // terminator in force: "SET TERM ^ ;" switches to "^", and "SET TERM ; ^" switches back.
        if (const QRegularExpressionMatch term = setTerm.match(line.trimmed());
            term.hasMatch() && current.isEmpty() && term.captured(2) == terminator) {
            terminator = term.captured(1);
            continue;
        }
        current += line + QLatin1Char('\n');
        // A statement may span lines, which are joined with newlines; it ends at the first line
        // whose trimmed text ends with the terminator, and the terminator is cut off.
        if (line.trimmed().endsWith(terminator)) {
            current = current.trimmed();
            current.chop(terminator.size());
            statements.append(current);
            current.clear();
        }
    }
    // Text left without a terminator, or a script that never switches back to ";", means the
    // resource was cut short.
    if (!current.trimmed().isEmpty() || terminator != QLatin1String(";"))
        throw EPolycyteError(QStringLiteral("O esquema do banco de dados do programa está incompleto"));
    return statements;
}

} // namespace

QStringList SchemaStatements() { return StatementsOf(QStringLiteral(":/persistence/schema.sql")); }

QStringList RoleStatements() { return StatementsOf(QStringLiteral(":/persistence/roles.sql")); }

void AddRoles(TDataModule1& module)
{
    if (!module.InTransaction())
        module.StartTransaction();
    // Each role is created only when RDB$ROLES lacks it, so running this again on a database that
    // already has the roles creates nothing twice.
    for (const TRole role : {TRole::Operator, TRole::Doctor, TRole::Administrator}) {
        QSqlQuery found = module.Run(QStringLiteral("select 1 from RDB$ROLES where RDB$ROLE_NAME = ?"),
                                     {ServerAccounts::DatabaseRole(role)});
        const bool exists = found.next();
        found.finish();
        if (!exists)
            module.ExecuteText(QStringLiteral("create role ") + ServerAccounts::DatabaseRole(role));
    }
    // The roles are committed before the grants, which name them.
    module.Commit();
    for (const QString& statement : RoleStatements()) {
        module.ExecuteText(statement);
        // A grant names the procedure, the exception or the column only once it is committed.
        module.Commit();
    }
}

TDatabaseState State(const QString& path, const TDatabaseConnection& connection)
{
    const bool local = IsLocalHost(connection.host);
    // With a local host a missing file is Missing without connecting. With a remote host the disk
    // cannot be checked, so any failure to connect counts as Missing.
    if (local && !QFileInfo::exists(path))
        return TDatabaseState::Missing;
    TDataModule1 module;
    try {
        module.ConnectDatabase(path, connection);
    } catch (const EPolycyteError& error) {
        if (!local)
            return TDatabaseState::Missing;
        // A local file that exists but will not open is never reported as Missing, so Create does
        // not write over it.
        throw EPolycyteError(QStringLiteral("O arquivo \"%1\" já existe e não pôde ser aberto como banco de dados: %2")
                                 .arg(path, error.Message()));
    }
    module.StartTransaction();
    const auto count = [&module](const QString& statement) {
        QSqlQuery query(module.Database());
        if (!query.exec(statement) || !query.next())
            ThrowDatabaseError(query.lastError());
        return query.value(0).toInt();
    };
    // Incomplete when the DB_INFO table is absent or has no row with a version, which is the row
    // Create writes last.
    if (count(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'DB_INFO'")) == 0 ||
        count(QStringLiteral("select count(*) from DB_INFO where DB_VERSION is not null")) == 0)
        return TDatabaseState::Incomplete;
    return TDatabaseState::Complete;
}

void Create(const QString& path, const TDatabaseConnection& connection, TSchemaForm form, TExisting existing)
{
    switch (State(path, connection)) {
    case TDatabaseState::Missing:
        break;
    case TDatabaseState::Complete:
        throw EPolycyteError(QStringLiteral("O banco de dados \"%1\" já existe e não será sobrescrito").arg(path));
    case TDatabaseState::Incomplete:
        if (existing != TExisting::ReplaceIncomplete)
            throw EPolycyteError(
                QStringLiteral("O banco de dados \"%1\" está incompleto: sua criação foi interrompida").arg(path));
        // Only an incomplete database is ever dropped here; a complete one stops Create above.
        DropDatabase(DatabaseName(path, connection.host), connection);
        break;
    }
    // The version row is written last, and in the same transaction as the first form's stamp, so a database
    // that has it is complete.
    QStringList statements = SchemaStatements();
    // The version row must be the last statement in the schema script, so it is held back from the
    // loop.
    const QString versionRow = statements.takeLast();
    // The legacy form is built as the full current schema and then cut down by these statements,
    // run after it in the order listed; they also make PAC_CPF unique and not null.
    if (form == TSchemaForm::Legacy) {
        statements << QStringLiteral("drop trigger EXAME_ASSINADO_ALTERACAO")
                   << QStringLiteral("drop trigger EXAME_ASSINADO_EXCLUSAO")
                   << QStringLiteral("alter table EXAME drop EXM_ACESSO, drop EXM_PROCEDIMENTO, drop EXM_ESTUDOUID")
                   << QStringLiteral("alter table EXAME drop EXM_BORDAS_CELULAS, drop EXM_BORDAS_DENSIDADE, "
                                     "drop EXM_BORDAS_AREAMED, drop EXM_BORDAS_COEFVAR, drop EXM_BORDAS_HEXAGONAIS")
                   << QStringLiteral("drop table ADENDO") // and its triggers and index with it
                   << QStringLiteral("drop table USUARIO") << QStringLiteral("drop exception EXAME_ASSINADO")
                   << QStringLiteral("drop exception ADENDO_SOMENTE_INCLUSAO")
                   << QStringLiteral("alter table EXAME drop EXM_ASSINADOPOR, drop EXM_ASSINADOEM, "
                                     "drop EXM_ASSINATURA, drop EXM_PDFASSINADO")
                   << QStringLiteral("drop table AUDITORIA") // and its triggers and index with it
                   << QStringLiteral("drop exception AUDITORIA_SOMENTE_INCLUSAO")
                   << QStringLiteral("drop table EVOLUCAO_REFERENCIA")
                   << QStringLiteral("alter table EXAME drop EXM_CELULASCONTADAS, drop EXM_PRECISAODENS")
                   << QStringLiteral("alter table PACIENTE add constraint INTEG_6 unique (PAC_CPF)")
                   << QStringLiteral("alter table PACIENTE alter PAC_CPF set not null")
                   << QStringLiteral("drop table EXAME_UID")
                   << QStringLiteral("alter table DB_INFO drop DB_UIDRAIZ");
    }
    // The file is created only after the schema has been read, so a missing or truncated script
    // throws before any file exists.
    CreateEmptyFile(DatabaseName(path, connection.host), connection);

    TDataModule1 module;
    module.ConnectDatabase(path, connection);
    module.StartTransaction();
    const auto execute = [&module](const QString& statement) {
        // Each statement replaces the shared query's text before it runs.
        module.IBQuery.Clear();
        module.IBQuery.SQL = QStringList{statement};
        module.ExecSQL(module.IBQuery);
    };
    for (const QString& statement : statements) {
        execute(statement);
        // Tables must be committed before the view and the version row can use them.
        module.Commit();
    }
    if (form == TSchemaForm::Current)
        AddRoles(module);
    execute(versionRow);
    if (form == TSchemaForm::Legacy)
        execute(QStringLiteral("update DB_INFO set DB_VERSION = '1.0.0.0'"));
    else // each database its own number in the DICOM identifiers
        execute(QStringLiteral("update DB_INFO set DB_UIDRAIZ = '%1'").arg(ExamUids::NewDatabaseNumber()));
    // Until this commit State reads the database as Incomplete, and a later Create with
    // ReplaceIncomplete drops it and starts again.
    module.Commit();
}

} // namespace DatabaseCreator
