/*
 * Makes server logins for a test database and drops them afterwards. The constructor reads the
 * administrator's password and decides whether logins are possible. Login hands out suffixed names
 * and remembers them. Enrol inserts the accounts and gives them logins, and the destructor drops
 * every remembered login as the administrator. AsServerAdministrator and AsPerson each open a
 * fresh connection with its transaction started.
 */
#include "ServerLogins.h"

#include "PolycyteError.h"
#include "ServerAccounts.h"
#include "TestDatabase.h"
#include "UfrmDataModule.h"
#include "UserAccounts.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

// The server administrator's password as the server's installer keeps it; empty when this user cannot read it.
QString ServerAdministratorPassword()
{
    // A file this user cannot open gives the empty password that makes Available() false.
    QFile file(QStringLiteral("/etc/firebird/3.0/SYSDBA.password"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Takes the value after ISC_PASSWORD=, with any quotes dropped: ISC_PASSWORD="abc" gives abc.
    static const QRegularExpression line(QStringLiteral("^ISC_PASSWORD=\"?([^\"\\n]*)\"?$"),
                                         QRegularExpression::MultilineOption);
    return line.match(QString::fromUtf8(file.readAll())).captured(1);
}

} // namespace

// The suffix is one random 32-bit number in hex, shared by every login this object makes, so two
// objects are unlikely to give out the same name.
TServerLogins::TServerLogins(const TTestDatabase& database)
    : FDatabase(database), FPassword(ServerAdministratorPassword()),
      FSuffix(QString::number(QRandomGenerator::system()->generate(), 16))
{
    // The password is checked first, so its absence is the reason given even for an embedded
    // connection.
    if (FPassword.isEmpty())
        FWhyNot = QStringLiteral("the server administrator's password is readable only by root");
    else if (database.Connection().host.isEmpty())
        FWhyNot = QStringLiteral("logins of the server need the server, not the embedded engine");
}

TServerLogins::~TServerLogins()
{
    if (FMade.isEmpty() || !Available())
        return;
    // A failed administrator connection is swallowed, because an exception leaving a destructor
    // would end the program.
    try {
        const auto module = AsServerAdministrator();
        for (const QString& login : FMade) {
            try {
                // Each drop is committed on its own, so one that fails and is rolled back leaves
                // the others done.
                module->ExecuteText(QStringLiteral("drop user \"%1\"").arg(ServerAccounts::ServerUser(login)));
                module->Commit();
            } catch (const EPolycyteError&) {
                module->Rollback(); // never made
            }
        }
    } catch (const EPolycyteError&) {
    }
}

QString TServerLogins::Login(const char* who)
{
    const QString login = QStringLiteral("%1-%2").arg(QLatin1String(who), FSuffix);
    FMade << login;
    return login;
}

std::unique_ptr<TDataModule1> TServerLogins::AsServerAdministrator() const
{
    TDatabaseConnection connection = FDatabase.Connection();
    connection.user = QStringLiteral("SYSDBA");
    connection.password = FPassword;
    auto module = std::make_unique<TDataModule1>();
    module->ConnectDatabase(FDatabase.Path(), connection);
    module->StartTransaction();
    return module;
}

QMap<QString, QString>
TServerLogins::Enrol(const QList<std::tuple<QString, TRole, std::optional<int>>>& accounts) const
{
    const auto owner = FDatabase.Connect();
    for (const auto& [login, role, doctor] : accounts)
        owner->Run(QStringLiteral("insert into USUARIO (USU_LOGIN, USU_NOME, USU_PERFIL, USU_MEDICO, USU_SENHA) "
                                  "values (?, ?, ?, ?, ?)"),
                   {login, QStringLiteral("Nome de %1").arg(login), static_cast<int>(role),
                    doctor ? QVariant(*doctor) : QVariant(QMetaType(QMetaType::Int)),
                    TUserAccounts::HashPassword(QStringLiteral("senha-antiga"))});
    owner->Commit();
    QMap<QString, QString> passwords;
    // The inserts are committed beforehand, so the administrator's separate connection sees the
    // new accounts when EnrolAccounts gives them logins.
    for (const ServerAccounts::TEnrolled& enrolled : ServerAccounts::EnrolAccounts(*AsServerAdministrator()))
        passwords.insert(enrolled.Login, enrolled.Password);
    return passwords;
}

std::unique_ptr<TDataModule1> TServerLogins::AsPerson(const QString& login, const QString& password) const
{
    TDatabaseConnection connection = FDatabase.Connection();
    connection.user = login;
    connection.password = password;
    auto module = std::make_unique<TDataModule1>();
    module->User = ServerAccounts::Connect(*module, FDatabase.Path(), connection);
    module->StartTransaction();
    return module;
}
