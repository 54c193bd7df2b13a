// A tool's login: the settings' own when they carry the password; otherwise the person's, from ISC_USER and
// ISC_PASSWORD or asked (the password hidden), with ISC_PASSWORD gone from the environment once read.
#include "PolycyteError.h"
#include "ToolLogin.h"

#include <gtest/gtest.h>

namespace {

// Sets ISC_USER and ISC_PASSWORD as a case gives them (absent when not given) and puts back what was there.
class TLoginEnvironment {
public:
    // Both variables are saved before either is set, so the destructor puts the environment back
    // as it was.
    TLoginEnvironment(const std::optional<QString>& user, const std::optional<QString>& password)
        : FUser(Saved("ISC_USER")), FPassword(Saved("ISC_PASSWORD"))
    {
        Set("ISC_USER", user);
        Set("ISC_PASSWORD", password);
    }
    ~TLoginEnvironment()
    {
        Set("ISC_USER", FUser);
        Set("ISC_PASSWORD", FPassword);
    }
    TLoginEnvironment(const TLoginEnvironment&) = delete;
    TLoginEnvironment& operator=(const TLoginEnvironment&) = delete;

private:
    // Tells an unset variable apart from an empty one, so an empty ISC_PASSWORD comes back as set
    // and empty.
    static std::optional<QString> Saved(const char* name)
    {
        return qEnvironmentVariableIsSet(name) ? std::optional<QString>(qEnvironmentVariable(name)) : std::nullopt;
    }
    static void Set(const char* name, const std::optional<QString>& value)
    {
        // Only nullopt unsets the variable; any present value, even an empty one, goes through
        // qputenv.
        if (value)
            qputenv(name, value->toUtf8());
        else
            qunsetenv(name);
    }
    std::optional<QString> FUser;
    std::optional<QString> FPassword;
};

// Answers the questions in order and records them, "hidden:" before a hidden one's prompt.
struct TScriptedTerminal {
    // Taken front to back; once they run out, or at a nullopt, the question gets no answer, which
    // the tests treat as having no terminal.
    QList<std::optional<QString>> Answers;
    QStringList Asked;

    ToolLogin::TAsk Ask()
    {
        // The lambda captures this, so the terminal must outlive any call of the function Ask
        // returns.
        return [this](const QString& prompt, bool hidden) -> std::optional<QString> {
            Asked << (hidden ? QStringLiteral("hidden:") : QString()) + prompt;
            return Answers.isEmpty() ? std::nullopt : Answers.takeFirst();
        };
    }
};

// Fields in order: host, user, password, path; the tests check that the host and the path come
// through unchanged.
TDatabaseConnection Settings(const QString& user, const QString& password)
{
    return {QStringLiteral("localhost"), user, password, QStringLiteral("/var/opt/polycyte/Database/Polycyte.FDB")};
}

// Settings that hold a password win and leave ISC_PASSWORD alone. Without one, a non-empty
// ISC_USER and ISC_PASSWORD are used, an empty variable is asked for, a typed login is trimmed
// while a typed password is kept as typed, and the settings' user alone does not count.
TEST(ToolLoginTest, TheLoginComesFromTheEnvironmentOrTheTerminalOnlyWhenTheSettingsHoldNoPassword)
{
    const std::optional<QString> none;
    // Each case gives the settings, the environment, the scripted answers, and the expected login,
    // per-person flag and prompts.
    struct TCase {
        const char* what;
        TDatabaseConnection settings;
        // none means the variable is unset, QString() that it is set but empty.
        std::optional<QString> envUser, envPassword;
        QList<std::optional<QString>> answers;
        // True when the login is a person's own and not the one stored in the settings.
        bool perPerson;
        QString user, password;
        QStringList asked;
    } cases[] = {
        {"the settings' login, whatever the environment says",
         Settings(QStringLiteral("POLYCYTE_1A2B3C4D"), QStringLiteral("k3y")), QStringLiteral("maria"),
         QStringLiteral("outra"), {}, false, QStringLiteral("POLYCYTE_1A2B3C4D"), QStringLiteral("k3y"), {}},
        {"both from the environment", Settings(QString(), QString()), QStringLiteral("maria"),
         QStringLiteral("s3nha segura"), {}, true, QStringLiteral("maria"), QStringLiteral("s3nha segura"), {}},
        {"an empty variable is asked for", Settings(QString(), QString()), QStringLiteral("maria"), QString(),
         {QStringLiteral(" s3nha ")}, true, QStringLiteral("maria"), QStringLiteral(" s3nha "),
         {QStringLiteral("hidden:Senha de maria: ")}},
        {"both asked, the password hidden and kept as typed", Settings(QString(), QString()), none, none,
         {QStringLiteral("  joao.silva \t"), QStringLiteral("p@ss word")}, true, QStringLiteral("joao.silva"),
         QStringLiteral("p@ss word"), {QStringLiteral("Usuário: "), QStringLiteral("hidden:Senha de joao.silva: ")}},
        {"the settings' user alone is no login of a person's", Settings(QStringLiteral("POLYCYTE_1A2B3C4D"), QString()),
         none, QStringLiteral("s3nha"), {QStringLiteral("ana")}, true, QStringLiteral("ana"), QStringLiteral("s3nha"),
         {QStringLiteral("Usuário: ")}},
    };
    // Each case gets its own environment guard, so one case's variables never reach the next.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TLoginEnvironment environment(c.envUser, c.envPassword);
        TScriptedTerminal terminal{c.answers, {}};
        const ToolLogin::TToolConnection login = ToolLogin::FromSettings(c.settings, terminal.Ask());
        EXPECT_EQ(login.PerPerson, c.perPerson);
        EXPECT_EQ(login.Connection.user, c.user);
        EXPECT_EQ(login.Connection.password, c.password);
        // Only the user and password may change; the host and path come from the settings.
        EXPECT_EQ(login.Connection.host, c.settings.host);
        EXPECT_EQ(login.Connection.path, c.settings.path);
        EXPECT_EQ(terminal.Asked, c.asked);
        // A person's password does not stay for the programs the tool starts; the settings' case never reads it.
        EXPECT_EQ(qEnvironmentVariableIsSet("ISC_PASSWORD"), !c.perPerson && c.envPassword.has_value());
    }
}

// Each refusal names what was missing: ISC_USER when no usable login came from the environment or
// the terminal, ISC_PASSWORD when only the password was lacking.
TEST(ToolLoginTest, NoLoginOrPasswordToBeHadIsRefusedNamingTheVariable)
{
    const std::optional<QString> none;
    struct TCase {
        const char* what;
        std::optional<QString> envUser, envPassword;
        QList<std::optional<QString>> answers;
        // The variable whose name the refusal message must contain.
        const char* named;
    } cases[] = {
        {"no terminal, nothing in the environment", none, none, {}, "ISC_USER"},
        {"no terminal, the password given", none, QStringLiteral("s3nha"), {}, "ISC_USER"},
        {"a blank login typed", none, none, {QStringLiteral("   ")}, "ISC_USER"},
        {"no terminal for the password", QStringLiteral("maria"), none, {}, "ISC_PASSWORD"},
        {"an empty password typed", QStringLiteral("maria"), none, {QString()}, "ISC_PASSWORD"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TLoginEnvironment environment(c.envUser, c.envPassword);
        TScriptedTerminal terminal{c.answers, {}};
        try {
            // Settings without a password send every case down the per-person path.
            ToolLogin::FromSettings(Settings(QString(), QString()), terminal.Ask());
            ADD_FAILURE() << "no refusal";
        } catch (const EPolycyteError& refused) {
            EXPECT_TRUE(QString::fromUtf8(refused.what()).contains(QLatin1String(c.named))) << refused.what();
        }
        // Even after a refusal, a password given in the environment, as in the second case, must
        // be gone.
        EXPECT_FALSE(qEnvironmentVariableIsSet("ISC_PASSWORD"));
    }
}

} // namespace
