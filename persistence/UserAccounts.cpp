/*
 * Keeps the people's accounts in table USUARIO and checks their logins, through one of two paths
 * chosen by the module's PersonalLogins: the database server's own logins (ServerAccounts), or an
 * Argon2id hash stored in the row with a count of wrong passwords and a timed lock. Each read or
 * change runs as work handed to RunApart or Change, so it commits at once in a short transaction
 * of its own. The audit row of each step goes through the same connection inside that work, so the
 * change and its trail row commit or roll back together. Login retries its whole counting step
 * while another workstation holds the account's row.
 */
#include "UserAccounts.h"

#include "AuditTrail.h"
#include "PolycyteError.h"
#include "ServerAccounts.h"
#include "SqlError.h"
#include "UfrmDataModule.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QVariant>
#include <sodium.h>

namespace {

// Upper limits Validate enforces; kLoginWidth also cuts an unknown login to size before it is
// named in the trail.
constexpr int kLoginWidth = 30;
constexpr int kNameWidth = 60;
// How long a login keeps trying again while other attempts on the same account hold its row.
constexpr qint64 kConflictPatienceMs = 20000;

// The function-local static runs sodium_init once, on the first call; later calls only test the
// stored result. sodium_init returns 0 when it starts the library and 1 when it was already
// started, so both count as ready. A failure is kept, so every later call throws again.
void InitSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw EPolycyteError(QStringLiteral("A biblioteca de criptografia (libsodium) não pôde ser iniciada"));
}

// Appends through the connection the work was given, so the trail row belongs to the same short
// transaction as the change it describes; an exception from Append leaves the work and rolls that
// transaction back.
void Audit(TDataModule1& own, const QString& action, const QString& user, std::optional<int> row,
           const QString& detail = {})
{
    TAuditEntry entry;
    entry.User = user;
    entry.Action = action;
    entry.Table = QStringLiteral("USUARIO");
    entry.Row = row;
    entry.Detail = detail;
    TAuditTrail(own).Append(entry);
}

// A login is answered even when its row cannot join the trail (the trail full or damaged): nobody could log in
// to mend it otherwise. The count of wrong passwords and the lock are kept all the same, and the reason goes to
// the outcome, which the administrator is shown. A conflict with another workstation is not the trail's fault:
// the whole attempt runs again.
void RecordLogin(TDataModule1& own, TLoginOutcome& outcome, const QString& action, const QString& user,
                 std::optional<int> row, const QString& detail = {})
{
    // A conflict is passed on to Login's retry loop, and the whole attempt runs again. Any other
    // EPolycyteError becomes the outcome's TrailProblem, and the counter update done before it
    // still commits.
    try {
        Audit(own, action, user, row, detail);
    } catch (const EDatabaseConflict&) {
        throw;
    } catch (const EPolycyteError& error) {
        outcome.TrailProblem = QStringLiteral("Esta entrada não pôde ser registrada na trilha de auditoria:\n") +
                               error.Message();
    }
}

// The same words for an unknown login, a wrong password and a deactivated account, so the answer
// does not reveal which logins exist.
QString Refused() { return QStringLiteral("Usuário ou senha incorretos."); }

// The stored moment is UTC; it is shown in the workstation's local time. For example, a lock until
// 14:05 UTC reads "às 11:05" on a machine three hours behind UTC.
QString LockedText(const QDateTime& until)
{
    return QStringLiteral("Esta conta está bloqueada por excesso de tentativas com a senha errada. Tente de novo "
                          "às %1 ou peça a um administrador que a desbloqueie.")
        .arg(until.toLocalTime().toString(QStringLiteral("HH:mm")));
}

// The column's value comes back without a zone; setTimeSpec relabels the same date and clock time
// as UTC without shifting them. A null column gives an invalid QDateTime, which Login reads as
// "not locked".
QDateTime Utc(const QVariant& value)
{
    if (value.isNull())
        return {};
    QDateTime moment = value.toDateTime();
    moment.setTimeSpec(Qt::UTC);
    return moment;
}

// An invalid moment becomes a null of type QDateTime, so the bound value is an SQL null. Otherwise
// only the UTC date and clock time are kept: 11:05 at UTC-3 is written as 14:05.
QVariant Stored(const QDateTime& moment)
{
    if (!moment.isValid())
        return QVariant(QMetaType(QMetaType::QDateTime));
    // The column has no zone: it holds UTC's wall-clock time.
    return QDateTime(moment.toUTC().date(), moment.toUTC().time());
}

// Indexes 0 to 7 follow kColumns' order. A role value outside 0..2 is clamped to the nearest end
// (7 reads as 2), so the cast always yields a value within that range.
TAccount Read(const QSqlQuery& query)
{
    TAccount account;
    account.Id = query.value(0).toInt();
    account.Login = query.value(1).toString().trimmed();
    account.Name = query.value(2).toString().trimmed();
    account.Role = static_cast<TRole>(std::clamp(query.value(3).toInt(), 0, 2));
    if (!query.value(4).isNull())
        account.Doctor = query.value(4).toInt();
    account.Active = query.value(5).toInt() != 0;
    account.FailedAttempts = query.value(6).toInt();
    account.LockedUntil = Utc(query.value(7));
    return account;
}

// Every query that uses Read selects these columns first, in this order; Login appends USU_SENHA,
// which it reads as index 8.
const char* const kColumns =
    "USU_ID, USU_LOGIN, USU_NOME, USU_PERFIL, USU_MEDICO, USU_ATIVO, USU_TENTATIVAS, USU_BLOQUEADOATE";

// The values AuditChanges compares to describe a change. Update writes nothing when these are
// unchanged, so attempts, lock and login never count as a change.
QVariantMap Fields(const TAccount& account)
{
    return {{QStringLiteral("USU_NOME"), account.Name},
            {QStringLiteral("USU_PERFIL"), static_cast<int>(account.Role)},
            {QStringLiteral("USU_MEDICO"), account.Doctor ? QVariant(*account.Doctor) : QVariant()},
            {QStringLiteral("USU_ATIVO"), account.Active ? 1 : 0}};
}

// Expects the login already trimmed and lower-cased: the pattern accepts only lower-case ASCII
// letters, digits, ".", "_" and "-", one to 30 of them. The name is measured after trimming, so a
// name of spaces alone is refused.
void Validate(const TAccount& account)
{
    static const QRegularExpression login(QStringLiteral("^[a-z0-9._-]{1,%1}$").arg(kLoginWidth));
    if (!login.match(account.Login).hasMatch())
        throw EPolycyteError(QStringLiteral("O usuário deve ter de 1 a %1 letras sem acento, números, \".\", \"-\" "
                                            "ou \"_\".")
                                 .arg(kLoginWidth));
    if (account.Name.trimmed().isEmpty() || account.Name.trimmed().size() > kNameWidth)
        throw EPolycyteError(QStringLiteral("Informe o nome (até %1 caracteres).").arg(kNameWidth));
    if (account.Role == TRole::Doctor && !account.Doctor)
        throw EPolycyteError(QStringLiteral("A conta de um médico deve indicar o médico do cadastro."));
}

// Copies only who the person is; the attempt counter and the lock stay with the account.
TSessionUser SessionOf(const TAccount& account)
{
    TSessionUser user;
    user.Id = account.Id;
    user.Login = account.Login;
    user.Name = account.Name;
    user.Role = account.Role;
    user.Doctor = account.Doctor;
    return user;
}

} // namespace

// Starting libsodium here makes a library that cannot start fail when accounts are first used,
// before any password is hashed.
TUserAccounts::TUserAccounts(TDataModule1& module) : FModule(module) { InitSodium(); }

// crypto_pwhash_str_alg writes into a buffer of crypto_pwhash_STRBYTES an ASCII string that
// carries the algorithm, the cost and a random salt. Hashing the same password twice therefore
// gives two different strings, and CheckPassword needs nothing else. A nonzero result means the
// hash could not be computed.
QString TUserAccounts::HashPassword(const QString& password)
{
    InitSodium();
    const QByteArray utf8 = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw EPolycyteError(QStringLiteral("Falta memória para proteger a senha"));
    return QString::fromLatin1(hash);
}

// The parameters and salt are read back from the stored string itself. Any nonzero result, whether
// a wrong password or a stored string that is not a valid hash, gives false.
bool TUserAccounts::CheckPassword(const QString& hash, const QString& password)
{
    InitSodium();
    const QByteArray stored = hash.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}

// Length counts UTF-16 code units of the untrimmed text, while spaces alone are refused at any
// length: eight spaces fail the first test, and "abc" fails for length. Callers that pass the
// password twice get the length rule alone.
QString TUserAccounts::PasswordProblem(const QString& password, const QString& confirmation)
{
    if (password.trimmed().isEmpty() || password.size() < kMinPasswordLength)
        return QStringLiteral("A senha deve ter pelo menos %1 caracteres.").arg(kMinPasswordLength);
    if (password != confirmation)
        return QStringLiteral("A senha e a confirmação não são iguais.");
    return {};
}

// Counts active rows whose role value is 2, the value Update's last-administrator check also
// counts. It is read on the second connection, so it sees what other workstations have committed.
bool TUserAccounts::HasAdministrator()
{
    bool found = false;
    FModule.RunApart([&](TDataModule1& own) {
        QSqlQuery query = own.Run(QStringLiteral("select count(*) from USUARIO where USU_PERFIL = 2 and USU_ATIVO = 1"));
        found = query.next() && query.value(0).toInt() > 0;
    });
    return found;
}

TLoginOutcome TUserAccounts::Login(const QString& login, const QString& password, QDateTime now)
{
    // Server logins skip the local hash, counter and lock: the server checks the password and
    // refuses inactive logins.
    if (FModule.PersonalLogins)
        return LoginOnServer(login, password);
    if (!now.isValid())
        now = QDateTime::currentDateTimeUtc();
    // Compared below with moments read by Utc, so both sides must be UTC.
    now = now.toUTC();
    // Checked against something even for an unknown login, so the time taken does not tell which logins exist.
    static const QString decoy = HashPassword(QStringLiteral("polycyte-decoy-password"));
    // Lower-cased, as Create stores logins, so the lookup ignores the case typed.
    const QString name = login.trimmed().toLower();

    // The password is checked before anything is locked: the check takes a tenth of a second, and other
    // attempts on the same account would wait for it.
    std::optional<TAccount> account;
    QString hash;
    FModule.RunApart([&](TDataModule1& own) {
        QSqlQuery query = own.Run(QStringLiteral("select %1, USU_SENHA from USUARIO where USU_LOGIN = ? and USU_ATIVO = 1")
                                      .arg(QLatin1String(kColumns)),
                                  {name});
        // RunApart may run the work again on a reopened connection, so a row read by a failed run
        // is cleared first.
        account.reset();
        if (query.next()) {
            account = Read(query);
            hash = query.value(8).toString().trimmed();
        }
    });
    // For an unknown login the comma expression still checks the decoy hash, which takes about as
    // long as a real check, then throws its result away and gives false.
    const bool right = account ? CheckPassword(hash, password) : (CheckPassword(decoy, password), false);

    // Then the attempt is counted under the account's row lock, so attempts made at once on several workstations
    // are each counted. The transaction that loses a race on the row is undone by the engine and runs again on
    // what the winner committed.
    TLoginOutcome outcome;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            FModule.RunApart([&](TDataModule1& own) {
                // The outcome is rebuilt on each run, because a conflict or a reconnection makes
                // the work run again from the start.
                outcome = TLoginOutcome();
                if (!account) {
                    outcome.Message = Refused();
                    // An unknown login may be of any length, so only its first kLoginWidth
                    // characters name the attempt in the trail.
                    RecordLogin(own, outcome, QStringLiteral("login recusado"), name.left(kLoginWidth), std::nullopt);
                    return;
                }
                QSqlQuery query = own.Run(QStringLiteral("select USU_TENTATIVAS, USU_BLOQUEADOATE from USUARIO "
                                                         "where USU_ID = ? and USU_ATIVO = 1 with lock"),
                                          {account->Id});
                // The lock is taken as the row is fetched: a conflict with another attempt shows only there.
                const bool found = query.next();
                // Checked explicitly, because a failed fetch would otherwise look like "no row"
                // and refuse a valid account instead of raising the conflict that retries.
                if (query.lastError().isValid())
                    ThrowDatabaseError(query.lastError());
                if (!found) { // deactivated or removed since it was read
                    outcome.Message = Refused();
                    RecordLogin(own, outcome, QStringLiteral("login recusado"), account->Login, account->Id);
                    return;
                }
                const int failed = query.value(0).toInt();
                const QDateTime lockedUntil = Utc(query.value(1));
                // Releases the locked read's result set before the same connection runs the update
                // below.
                query.finish();
                // The lock is checked before the password, so even the right password is refused
                // until the lock ends. A lock whose moment has passed is ignored.
                if (lockedUntil.isValid() && lockedUntil > now) {
                    outcome.Result = TLoginOutcome::TResult::Locked;
                    outcome.Message = LockedText(lockedUntil);
                    RecordLogin(own, outcome, QStringLiteral("login recusado"), account->Login, account->Id,
                                QStringLiteral("conta bloqueada"));
                    return;
                }
                if (!right) {
                    // With kMaxAttempts at 5, a stored count of 4 plus this wrong password makes
                    // 5. The account is then locked for kLockMinutes (900 s) and the count reset
                    // to 0, so five more wrong passwords are needed after the lock ends.
                    const int attempts = failed + 1;
                    if (attempts >= kMaxAttempts) {
                        const QDateTime until = now.addSecs(kLockMinutes * 60);
                        own.Run(QStringLiteral("update USUARIO set USU_TENTATIVAS = 0, USU_BLOQUEADOATE = ? "
                                               "where USU_ID = ?"),
                                {Stored(until), account->Id});
                        outcome.Result = TLoginOutcome::TResult::Locked;
                        outcome.Message = LockedText(until);
                        RecordLogin(own, outcome, QStringLiteral("bloquear"), account->Login, account->Id,
                                    QStringLiteral("%1 senhas erradas seguidas").arg(attempts));
                    } else {
                        own.Run(QStringLiteral("update USUARIO set USU_TENTATIVAS = ? where USU_ID = ?"),
                                {attempts, account->Id});
                        outcome.Message = Refused();
                        RecordLogin(own, outcome, QStringLiteral("login recusado"), account->Login, account->Id);
                    }
                    return;
                }
                // A right password clears both the count and any lock that has expired, so earlier
                // wrong passwords no longer add up to a lock.
                own.Run(QStringLiteral("update USUARIO set USU_TENTATIVAS = 0, USU_BLOQUEADOATE = null where USU_ID = ?"),
                        {account->Id});
                outcome.Result = TLoginOutcome::TResult::Ok;
                outcome.User = SessionOf(*account);
                RecordLogin(own, outcome, QStringLiteral("entrar"), account->Login, account->Id);
                // The administrator hears of a trail in trouble at once, even when this login's row went in.
                if (account->Role == TRole::Administrator && outcome.TrailProblem.isEmpty()) {
                    try {
                        // Alert's text, empty when nothing, goes to the administrator at once. A
                        // failure to read the trail becomes the text shown, and does not stop the
                        // login.
                        outcome.TrailProblem = TAuditTrail(own).Alert();
                    } catch (const EDatabaseConflict&) {
                        throw;
                    } catch (const EPolycyteError& error) {
                        outcome.TrailProblem =
                            QStringLiteral("A trilha de auditoria não pôde ser lida:\n") + error.Message();
                    }
                }
            });
            // Reached only after RunApart committed, so the counter, the lock and the trail row
            // are already durable.
            return outcome;
        } catch (const EDatabaseConflict&) {
            // The timer runs from the first attempt, so this gives up after 20 s of conflicts in
            // all, whatever the number of retries.
            if (waited.elapsed() > kConflictPatienceMs)
                throw EPolycyteError(QStringLiteral("Muitas tentativas de entrar nesta conta ao mesmo tempo: esta não "
                                                    "pôde ser conferida. Tente de novo em instantes."));
            // A short pause of varying length, so the attempts that lost together do not meet again.
            QThread::msleep(static_cast<unsigned long>(QRandomGenerator::global()->bounded(2, 20)));
        }
    }
}

// The server has checked the password, so nothing is counted or locked here. The row only supplies
// who the person is, and its stored role is replaced by the role the module's connection was
// granted.
TLoginOutcome TUserAccounts::LoginOnServer(const QString& login, const QString& password)
{
    TLoginOutcome outcome;
    if (!ServerAccounts::CheckPassword(FModule, login, password)) {
        outcome.Message = QStringLiteral("Senha incorreta, ou a conta foi desativada.");
        return outcome;
    }
    FModule.RunApart([&](TDataModule1& own) {
        QSqlQuery query = own.Run(QStringLiteral("select %1 from USUARIO where USU_LOGIN = ? and USU_ATIVO = 1")
                                      .arg(QLatin1String(kColumns)),
                                  {login.trimmed().toLower()});
        if (query.next()) {
            outcome.Result = TLoginOutcome::TResult::Ok;
            outcome.User = SessionOf(Read(query));
            outcome.User.Role = FModule.User.Role; // the role the server grants this connection
        } else {
            outcome.Message = QStringLiteral("A conta não existe ou não está ativa neste banco de dados.");
        }
    });
    return outcome;
}

// Records a server login that was already accepted, with the same trail handling as Login. A
// conflict is passed on to the caller, because no retry loop surrounds this call.
QString TUserAccounts::LoggedIn(const TSessionUser& user)
{
    TLoginOutcome outcome;
    FModule.RunApart([&](TDataModule1& own) {
        outcome = TLoginOutcome();
        RecordLogin(own, outcome, QStringLiteral("entrar"), user.Login, user.Id);
        if (user.Role == TRole::Administrator && outcome.TrailProblem.isEmpty()) {
            try {
                outcome.TrailProblem = TAuditTrail(own).Alert();
            } catch (const EDatabaseConflict&) {
                throw;
            } catch (const EPolycyteError& error) {
                outcome.TrailProblem = QStringLiteral("A trilha de auditoria não pôde ser lida:\n") + error.Message();
            }
        }
    });
    return outcome.TrailProblem;
}

// The server path hands the work to ServerAccounts' user administration; otherwise it runs on the
// second connection like the reads.
void TUserAccounts::Change(const std::function<void(TDataModule1&)>& work)
{
    if (FModule.PersonalLogins)
        ServerAccounts::RunAsUserAdministrator(FModule, work);
    else
        FModule.RunApart(work);
}

QList<TAccount> TUserAccounts::List()
{
    QList<TAccount> accounts;
    FModule.RunApart([&](TDataModule1& own) {
        // Emptied inside the work, so a run repeated after a reconnection does not list the
        // accounts twice.
        accounts.clear();
        QSqlQuery query = own.Run(QStringLiteral("select %1 from USUARIO order by USU_LOGIN").arg(QLatin1String(kColumns)));
        while (query.next())
            accounts << Read(query);
    });
    return accounts;
}

int TUserAccounts::Create(const TAccount& given, const QString& password, const TSessionUser& by)
{
    TAccount account = given;
    account.Login = account.Login.trimmed().toLower();
    account.Name = account.Name.trimmed();
    // Normalized before validation, so " Ana.Silva " is stored and checked as "ana.silva".
    Validate(account);
    // The password is passed as its own confirmation, so only the length and all-spaces rules
    // apply here; the server's own rules are tested next.
    if (const QString problem = PasswordProblem(password, password); !problem.isEmpty())
        throw EPolycyteError(problem);
    const bool onServer = FModule.PersonalLogins;
    if (onServer)
        if (const QString problem = ServerAccounts::PasswordProblem(password); !problem.isEmpty())
            throw EPolycyteError(problem);
    int id = 0;
    Change([&](TDataModule1& own) {
        // Looks among inactive accounts too, so a deactivated account's login cannot be reused.
        QSqlQuery used = own.Run(QStringLiteral("select 1 from USUARIO where USU_LOGIN = ?"), {account.Login});
        if (used.next())
            throw EPolycyteError(QStringLiteral("Já existe o usuário \"%1\".").arg(account.Login));
        used.finish();
        // On the server the person's login holds the password, which the administrator chose: the person chooses
        // their own at the first login.
        if (onServer) {
            ServerAccounts::CreateLogin(own, account.Login, password, account.Role);
            if (!account.Active)
                ServerAccounts::SetActive(own, account.Login, false);
        }
        // On the server path USU_SENHA is a null and USU_TROCARSENHA is 1; with local hashes the
        // hash is stored and no change is asked for. The nulls carry a type so the driver can bind
        // them.
        QSqlQuery insert = own.Run(QStringLiteral("insert into USUARIO (USU_LOGIN, USU_NOME, USU_PERFIL, USU_MEDICO, "
                                                  "USU_SENHA, USU_ATIVO, USU_TROCARSENHA) values (?, ?, ?, ?, ?, ?, ?) "
                                                  "returning USU_ID"),
                                   {account.Login, account.Name, static_cast<int>(account.Role),
                                    account.Doctor ? QVariant(*account.Doctor) : QVariant(QMetaType(QMetaType::Int)),
                                    onServer ? QVariant(QMetaType(QMetaType::QString)) : QVariant(HashPassword(password)),
                                    account.Active ? 1 : 0, onServer ? 1 : 0});
        if (!insert.next())
            throw EDatabaseError(QStringLiteral("O banco de dados não devolveu o número da conta criada"));
        id = insert.value(0).toInt();
        insert.finish();
        QVariantMap after = Fields(account);
        after.insert(QStringLiteral("USU_LOGIN"), account.Login);
        // An empty "before" map makes AuditChanges describe every field as newly set.
        Audit(own, QStringLiteral("criar"), by.Login, id, AuditChanges({}, after));
    });
    return id;
}

void TUserAccounts::Update(const TAccount& given, const TSessionUser& by)
{
    TAccount account = given;
    account.Name = account.Name.trimmed();
    Change([&](TDataModule1& own) {
        // The row lock keeps a concurrent change from slipping in between the last-administrator
        // check and the update.
        QSqlQuery query = own.Run(
            QStringLiteral("select %1 from USUARIO where USU_ID = ? with lock").arg(QLatin1String(kColumns)), {account.Id});
        if (!query.next())
            throw EPolycyteError(QStringLiteral("A conta não existe mais."));
        const TAccount stored = Read(query);
        query.finish();
        // The login is taken from the stored row, so Update never renames an account whatever the
        // caller passes.
        account.Login = stored.Login;
        Validate(account);
        const bool wasAdministrator = stored.Role == TRole::Administrator && stored.Active;
        const bool staysAdministrator = account.Role == TRole::Administrator && account.Active;
        // Example: with two active administrators, demoting one leaves a count of 1 and goes
        // ahead; with only one, the count is 0 and the change is refused.
        if (wasAdministrator && !staysAdministrator) {
            QSqlQuery others = own.Run(QStringLiteral("select count(*) from USUARIO where USU_PERFIL = 2 and "
                                                      "USU_ATIVO = 1 and USU_ID <> ?"),
                                       {account.Id});
            if (!others.next() || others.value(0).toInt() == 0)
                throw EPolycyteError(QStringLiteral("Esta é a única conta de administrador ativa: crie outra antes de "
                                                    "mudar o perfil desta ou desativá-la."));
        }
        const QString changes = AuditChanges(Fields(stored), Fields(account));
        // Nothing differs, so no statement runs and no trail row is written.
        if (changes.isEmpty())
            return;
        if (FModule.PersonalLogins) {
            // The server's role and login state are changed in the same work as the table row and
            // its trail row.
            ServerAccounts::ChangeRole(own, account.Login, stored.Role, account.Role);
            if (stored.Active != account.Active)
                ServerAccounts::SetActive(own, account.Login, account.Active);
        }
        own.Run(QStringLiteral("update USUARIO set USU_NOME = ?, USU_PERFIL = ?, USU_MEDICO = ?, USU_ATIVO = ? "
                               "where USU_ID = ?"),
                {account.Name, static_cast<int>(account.Role),
                 account.Doctor ? QVariant(*account.Doctor) : QVariant(QMetaType(QMetaType::Int)), account.Active ? 1 : 0,
                 account.Id});
        Audit(own, QStringLiteral("alterar"), by.Login, account.Id, changes);
    });
}

void TUserAccounts::SetPassword(int id, const QString& password, const TSessionUser& by)
{
    if (const QString problem = PasswordProblem(password, password); !problem.isEmpty())
        throw EPolycyteError(problem);
    if (FModule.PersonalLogins) {
        if (const QString problem = ServerAccounts::PasswordProblem(password); !problem.isEmpty())
            throw EPolycyteError(problem);
    }
    // On the server path the new password goes to the server login and USU_TROCARSENHA is set, so
    // the person replaces it at the next login. Otherwise the hash is stored and any count or lock
    // is cleared.
    Change([&](TDataModule1& own) {
        if (FModule.PersonalLogins) {
            // The administrator chose it: the person chooses their own at the next login.
            QSqlQuery login = own.Run(QStringLiteral("select USU_LOGIN from USUARIO where USU_ID = ?"), {id});
            if (!login.next())
                throw EPolycyteError(QStringLiteral("A conta não existe mais."));
            ServerAccounts::SetPassword(own, login.value(0).toString().trimmed(), password);
            login.finish();
            own.Run(QStringLiteral("update USUARIO set USU_TROCARSENHA = 1 where USU_ID = ?"), {id});
            Audit(own, QStringLiteral("senha"), by.Login, id);
            return;
        }
        QSqlQuery update = own.Run(QStringLiteral("update USUARIO set USU_SENHA = ?, USU_TENTATIVAS = 0, "
                                                  "USU_BLOQUEADOATE = null where USU_ID = ?"),
                                   {HashPassword(password), id});
        // No row changed means no account with that id, and the exception rolls back the
        // transaction.
        if (update.numRowsAffected() != 1)
            throw EPolycyteError(QStringLiteral("A conta não existe mais."));
        Audit(own, QStringLiteral("senha"), by.Login, id);
    });
}

void TUserAccounts::Unlock(int id, const TSessionUser& by)
{
    Change([&](TDataModule1& own) {
        // Clears the count and the lock directly.
        own.Run(QStringLiteral("update USUARIO set USU_TENTATIVAS = 0, USU_BLOQUEADOATE = null where USU_ID = ?"), {id});
        Audit(own, QStringLiteral("desbloquear"), by.Login, id);
    });
}
