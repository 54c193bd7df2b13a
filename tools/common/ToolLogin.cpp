#include "ToolLogin.h"

#include "PolycyteError.h"
#include "ServerAccounts.h"
#include "TerminalPrompt.h"
#include "UfrmDataModule.h"

namespace {

// The value the environment gave, or else the person's answer; an empty one is none.
QString GivenOrAsked(QString value, const QString& prompt, bool hidden, const ToolLogin::TAsk& ask,
                     const QString& missing)
{
    if (value.isEmpty()) {
        if (const std::optional<QString> answer = ask(prompt, hidden))
            value = *answer;
    }
    if (!hidden)
        value = value.trimmed();
    if (value.isEmpty())
        throw EPolycyteError(missing);
    return value;
}

} // namespace

ToolLogin::TToolConnection ToolLogin::FromSettings(const TDatabaseConnection& settings, const TAsk& ask)
{
    TToolConnection tool{settings, ServerAccounts::PerPerson(settings)};
    if (!tool.PerPerson)
        return tool;
    // Taken out of the environment at once, whatever follows.
    const QString password = qEnvironmentVariable("ISC_PASSWORD");
    qunsetenv("ISC_PASSWORD");
    // The settings hold no password: each person enters the database with a login of their own.
    tool.Connection.user =
        GivenOrAsked(qEnvironmentVariable("ISC_USER"), QStringLiteral("Usuário: "), false, ask,
                     QStringLiteral("falta o usuário do banco de dados: cada pessoa entra com o seu (na variável "
                                    "ISC_USER, ou digitado quando a ferramenta roda num terminal)"));
    tool.Connection.password =
        GivenOrAsked(password, QStringLiteral("Senha de %1: ").arg(tool.Connection.user), true, ask,
                     QStringLiteral("falta a senha do banco de dados: cada pessoa entra com a sua (na variável "
                                    "ISC_PASSWORD, ou digitada quando a ferramenta roda num terminal)"));
    return tool;
}

ToolLogin::TToolConnection ToolLogin::FromSettings(const TDatabaseConnection& settings)
{
    return FromSettings(settings, TerminalPrompt::Ask);
}

void ToolLogin::Connect(TDataModule1& module, const QString& path, const TToolConnection& connection)
{
    if (connection.PerPerson)
        module.User = ServerAccounts::Connect(module, path, connection.Connection);
    else
        module.ConnectDatabase(path, connection.Connection);
    module.StartTransaction();
}
