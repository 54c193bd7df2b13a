// polycyte-dbtool: creates a new Polycyte database and reads its version stamp, for installers and scripts.
#include "DatabaseCreator.h"
#include "Dialogs.h"
#include "PolycyteError.h"
#include "UBIniSettings.h"
#include "UfrmDataModule.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace {

void Print(FILE* stream, const QString& text) { std::fprintf(stream, "%s\n", text.toUtf8().constData()); }

// The connection comes from the settings file beside the program (or --ini); --host and --user override
// it, and the password may come from the Firebird client's own ISC_PASSWORD variable instead, so it never
// has to appear on a command line.
TDatabaseConnection ConnectionFrom(const QCommandLineParser& options)
{
    const QString iniFile = options.isSet(QStringLiteral("ini")) ? options.value(QStringLiteral("ini"))
                                                                  : DefaultSettingsFile();
    TDatabaseConnection connection;
    if (QFileInfo::exists(iniFile))
        connection = TBIniSettings::ReadDatabaseConnection(iniFile);
    else if (options.isSet(QStringLiteral("ini")))
        throw EPolycyteError(QStringLiteral("Arquivo de configuração não encontrado: %1").arg(iniFile));
    if (options.isSet(QStringLiteral("host")))
        connection.host = options.value(QStringLiteral("host"));
    if (options.isSet(QStringLiteral("user")))
        connection.user = options.value(QStringLiteral("user"));
    if (qEnvironmentVariableIsSet("ISC_PASSWORD"))
        connection.password = qEnvironmentVariable("ISC_PASSWORD");
    if (connection.user.isEmpty())
        connection.user = QStringLiteral("SYSDBA");
    return connection;
}

QString Version(const QString& path, const TDatabaseConnection& connection)
{
    TDataModule1 module;
    module.ConnectDatabase(path, connection);
    module.StartTransaction();
    module.Open(module.IBQDBINFO);
    if (module.IBQDBINFO.Eof())
        throw EPolycyteError(QStringLiteral("O banco de dados \"%1\" não tem carimbo de versão").arg(path));
    return module.IBQDBINFO.FieldByName(QStringLiteral("DB_VERSION")).toString();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("polycyte-dbtool"));
    InstallDialogs(std::make_unique<TConsoleDialogs>());

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral(
        "Cria e consulta bancos de dados do Polycyte.\n"
        "  create <arquivo>   cria um banco novo (nunca sobrescreve um arquivo existente)\n"
        "  version <arquivo>  mostra a versão do banco\n"
        "A senha vem de polycyte.ini ([DATABASE] password) ou da variável ISC_PASSWORD."));
    options.addHelpOption();
    options.addOptions({
        {QStringLiteral("host"), QStringLiteral("Servidor Firebird (vazio: motor embutido)."), QStringLiteral("host")},
        {QStringLiteral("user"), QStringLiteral("Usuário do banco."), QStringLiteral("user")},
        {QStringLiteral("ini"), QStringLiteral("Arquivo de configuração a usar."), QStringLiteral("file")},
    });
    options.addPositionalArgument(QStringLiteral("command"), QStringLiteral("create | version"));
    options.addPositionalArgument(QStringLiteral("path"), QStringLiteral("Arquivo do banco de dados."));
    options.process(app);

    const QStringList args = options.positionalArguments();
    if (args.size() != 2 || (args[0] != QLatin1String("create") && args[0] != QLatin1String("version"))) {
        Print(stderr, QStringLiteral("uso: polycyte-dbtool create|version <arquivo> [--host H] [--user U] [--ini F]"));
        return 2;
    }
    const QString path = QFileInfo(args[1]).absoluteFilePath();
    try {
        const TDatabaseConnection connection = ConnectionFrom(options);
        if (args[0] == QLatin1String("create")) {
            DatabaseCreator::Create(path, connection);
            Print(stdout, QStringLiteral("Banco de dados criado: %1").arg(path));
        } else {
            Print(stdout, Version(path, connection));
        }
    } catch (const std::exception& error) {
        Print(stderr, QStringLiteral("polycyte-dbtool: %1").arg(ErrorText(error)));
        return 1;
    }
    return 0;
}
