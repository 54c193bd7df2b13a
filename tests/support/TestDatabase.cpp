#include "TestDatabase.h"

#include "DatabaseCreator.h"
#include "FactorySettings.h"
#include "UfrmDataModule.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <stdexcept>

namespace {

// The connection of the workstation's own settings file (written by the test command); the database
// itself is always a new file in a temporary folder.
TDatabaseConnection TestConnection()
{
    const QString settings = DefaultSettingsFile();
    if (!QFile::exists(settings))
        throw std::runtime_error("no polycyte.ini beside the tests: run scripts/test.sh once");
    return TBIniSettings::ReadDatabaseConnection(settings);
}

} // namespace

TTestDatabase::TTestDatabase(DatabaseCreator::TSchemaForm form)
    : FFolder(QDir::tempPath() + QStringLiteral("/polycyte-test-XXXXXX"))
{
    if (!FFolder.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    FFolderPath = FFolder.path();
    // The server runs as its own user and creates the file itself.
    QFile::setPermissions(FFolderPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther |
                                           QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup);
    FPath = FFolderPath + QStringLiteral("/Polycyte.FDB");
    FConnection = TestConnection();
    DatabaseCreator::Create(FPath, FConnection, form);
}

TTestDatabase::~TTestDatabase() = default;

TTestDatabase* TDatabaseSuite::FDatabase = nullptr;

std::unique_ptr<TDataModule1> TTestDatabase::Connect() const
{
    auto module = std::make_unique<TDataModule1>();
    module->ConnectDatabase(FPath, FConnection);
    module->StartTransaction();
    return module;
}

void TTestDatabase::Execute(const QStringList& statements) const
{
    const auto module = Connect();
    for (const QString& statement : statements) {
        ExecuteStatement(*module, statement);
        module->Commit();
    }
}

void ExecuteStatement(TDataModule1& module, const QString& statement) { module.Execute(statement); }

QStringList SelectRows(TDataModule1& module, const QString& statement)
{
    TQuery& query = module.qryOperation;
    query.Clear();
    query.SQL << statement;
    module.Open(query);
    QStringList rows;
    for (query.First(); !query.Eof(); query.Next()) {
        const QSqlRecord record = query.Model()->record(query.CurrentRow());
        QStringList values;
        for (int i = 0; i < record.count(); ++i)
            values << record.value(i).toString().trimmed();
        rows << values.join(QLatin1Char('|'));
    }
    query.Close();
    return rows;
}

QString TTestDatabase::WriteSettingsFile(const QString& name, QChar decimalMark) const
{
    QString text = FactorySettingsText(decimalMark);
    text.replace(QStringLiteral("host=localhost"), QStringLiteral("host=") + FConnection.host);
    text.replace(QStringLiteral("\nuser=\n"), QStringLiteral("\nuser=") + FConnection.user + QLatin1Char('\n'));
    text.replace(QStringLiteral("\npassword=\n"),
                 QStringLiteral("\npassword=") + FConnection.password + QLatin1Char('\n'));
    text.replace(QStringLiteral("\npath=\n"), QStringLiteral("\npath=") + FPath + QLatin1Char('\n'));
    // Pictures of the examinations a test saves go to the test's own folder, never beside the test programs,
    // where another test (or an earlier run) could hold the same examination number.
    text.replace(QStringLiteral("\nimagesPath=\n"), QStringLiteral("\nimagesPath=") + FFolderPath + QLatin1Char('\n'));
    // Windows under test start without a login unless the test asks for one.
    text.replace(QStringLiteral("\nlogin=1\n"), QStringLiteral("\nlogin=0\n"));
    const QString path = FFolderPath + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
        throw std::runtime_error("cannot write the test settings file");
    return path;
}

QStringList WithoutRoleObjects()
{
    return {QStringLiteral("drop procedure AUDITORIA_INCLUIR"), QStringLiteral("drop procedure EXAME_ASSINAR"),
            QStringLiteral("drop procedure USUARIO_SENHA_TROCADA"), QStringLiteral("drop trigger EXAME_ASSINADO_NOVO"),
            QStringLiteral("drop exception AUDITORIA_OUTRO_USUARIO"), QStringLiteral("drop exception ASSINATURA_RECUSADA"),
            QStringLiteral("drop exception EXAME_ASSINADO_INCLUSAO")};
}
