#include "DatabaseCreator.h"

#include "PolycyteError.h"
#include "UBIniSettings.h"
#include "UfrmDataModule.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <ibase.h>

namespace DatabaseCreator {

namespace {

bool IsLocalHost(const QString& host)
{
    return host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           host == QLatin1String("127.0.0.1") || host == QLatin1String("::1");
}

QString Quoted(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

QString StatusText(const ISC_STATUS* status)
{
    QString text;
    char buffer[512];
    const ISC_STATUS* cursor = status;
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
    const QByteArray statement =
        (QStringLiteral("CREATE DATABASE %1 USER %2 PASSWORD %3 PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252")
             .arg(Quoted(name), Quoted(connection.user), Quoted(connection.password)))
            .toUtf8();
    ISC_STATUS_ARRAY status{};
    isc_db_handle database = 0;
    isc_tr_handle transaction = 0;
    if (isc_dsql_execute_immediate(status, &database, &transaction, 0, statement.constData(), SQL_DIALECT_V6,
                                   nullptr)) {
        throw EDatabaseError(
            QStringLiteral("Não foi possível criar o banco de dados \"%1\": %2").arg(name, StatusText(status)));
    }
    isc_detach_database(status, &database);
}

} // namespace

QString DatabaseName(const QString& path, const QString& host)
{
    return host.isEmpty() ? path : host + QLatin1Char(':') + path;
}

QStringList SchemaStatements()
{
    QFile file(QStringLiteral(":/persistence/schema.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw EPolycyteError(QStringLiteral("O esquema do banco de dados não está no programa"));
    QStringList statements;
    QString current;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.trimmed().startsWith(QLatin1String("--")) || line.trimmed().isEmpty())
            continue;
        current += line + QLatin1Char('\n');
        if (line.trimmed().endsWith(QLatin1Char(';'))) {
            current = current.trimmed();
            current.chop(1);
            statements.append(current);
            current.clear();
        }
    }
    return statements;
}

void Create(const QString& path, const TDatabaseConnection& connection, TSchemaForm form)
{
    if (IsLocalHost(connection.host) && QFileInfo::exists(path))
        throw EPolycyteError(QStringLiteral("O banco de dados \"%1\" já existe e não será sobrescrito").arg(path));
    QStringList statements = SchemaStatements();
    if (form == TSchemaForm::Legacy) {
        statements << QStringLiteral("alter table PACIENTE add constraint INTEG_6 unique (PAC_CPF)")
                   << QStringLiteral("alter table PACIENTE alter PAC_CPF set not null")
                   << QStringLiteral("update DB_INFO set DB_VERSION = '1.0.0.0'");
    }
    CreateEmptyFile(DatabaseName(path, connection.host), connection);

    TDataModule1 module;
    module.ConnectDatabase(path, connection);
    module.StartTransaction();
    for (const QString& statement : statements) {
        module.IBQuery.Clear();
        module.IBQuery.SQL = QStringList{statement};
        module.ExecSQL(module.IBQuery);
        // Tables must be committed before the view and the version row can use them.
        module.Commit();
    }
}

} // namespace DatabaseCreator
