#include "AuditTrail.h"

#include "PolycyteError.h"
#include "SqlError.h"
#include "UfrmDataModule.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <limits>

namespace {

constexpr int kUserWidth = 60;
constexpr int kStationWidth = 100;
constexpr int kActionWidth = 40;
constexpr int kTableWidth = 31;
// Each new attempt follows a row another workstation committed in between, so the trail always moves on; the
// bound only keeps a fault elsewhere from looping for ever.
constexpr int kAttempts = 50;

const QString kColumns = QStringLiteral(
    "AUD_ID, cast(AUD_MOMENTO as varchar(24)), AUD_USUARIO, AUD_ESTACAO, AUD_ACAO, AUD_TABELA, AUD_REGISTRO, "
    "AUD_PACIENTE, AUD_DETALHE, AUD_ANTERIOR, AUD_HASH");

// The last row of the trail as the caller's transaction sees it (its own rows not yet committed included). That
// transaction is a snapshot (the client's default), perhaps started long ago, so rows other workstations committed
// since are not in it; an append on such a stale head is refused by the key, since the numbers have no holes.
const QString kHeadStatement =
    QStringLiteral("select first 1 AUD_ID, AUD_HASH from AUDITORIA order by AUD_ID desc");

// The last row committed by anyone until now, read in a transaction of its own, or this transaction's own last
// row when it is higher. The statement goes to the engine as written: the ":" names are its variables. Starting
// and ending that transaction costs more than the append itself, so it is read only after a refusal.
const QString kFreshHeadStatement = QStringLiteral(
    "execute block returns (ID integer, HASH char(64)) as "
    "declare variable FRESH_ID integer = 0; "
    "declare variable FRESH_HASH char(64); "
    "begin "
    "  ID = 0; "
    "  select first 1 AUD_ID, AUD_HASH from AUDITORIA order by AUD_ID desc into :ID, :HASH; "
    "  in autonomous transaction do "
    "    select first 1 AUD_ID, AUD_HASH from AUDITORIA order by AUD_ID desc into :FRESH_ID, :FRESH_HASH; "
    "  if (FRESH_ID > ID) then "
    "  begin "
    "    ID = FRESH_ID; "
    "    HASH = FRESH_HASH; "
    "  end "
    "  suspend; "
    "end");

struct THead {
    int id = 0;
    QString hash;
};

void Field(QByteArray& text, const char* name, const std::optional<QString>& value)
{
    text += '\n';
    text += name;
    text += '=';
    if (!value) {
        text += '~';
        return;
    }
    const QByteArray bytes = value->toUtf8();
    text += QByteArray::number(bytes.size());
    text += ':';
    text += bytes;
}

std::optional<QString> Number(const std::optional<int>& value)
{
    return value ? std::optional<QString>(QString::number(*value)) : std::nullopt;
}

std::optional<QString> Text(const QString& value)
{
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

// Blobs of text may come back as bytes, already in the connection's UTF-8.
std::optional<QString> TextOf(const QVariant& value, bool fixedWidth = false)
{
    if (value.isNull())
        return std::nullopt;
    QString text = value.metaType() == QMetaType::fromType<QByteArray>() ? QString::fromUtf8(value.toByteArray())
                                                                          : value.toString();
    // A fixed-width column comes back padded with blanks; a hash has none of its own.
    if (fixedWidth)
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
    return text;
}

std::optional<int> IntOf(const QVariant& value)
{
    return value.isNull() ? std::nullopt : std::optional<int>(value.toInt());
}

// The engine's own text of a timestamp, "yyyy-mm-dd hh:mm:ss.ffff", read as UTC without passing through the
// local time, where an hour skipped by daylight saving does not exist.
QDateTime MomentOf(const QVariant& value)
{
    const QString text = value.toString().trimmed();
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11, 12), QStringLiteral("HH:mm:ss.zzz"));
    return QDateTime(date, time, Qt::UTC);
}

QDateTime ToMilliseconds(const QDateTime& moment)
{
    const QDateTime utc = moment.toUTC();
    return QDateTime::fromMSecsSinceEpoch(utc.toMSecsSinceEpoch(), Qt::UTC);
}

QJsonValue JsonOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QJsonValue::Null;
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString().isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(value.toString());
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return value.toTime().toString(Qt::ISODateWithMs);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODateWithMs);
    default:
        break;
    }
    const QJsonValue json = QJsonValue::fromVariant(value);
    return json.isUndefined() ? QJsonValue(value.toString()) : json;
}

THead ReadHead(const QSqlDatabase& database, bool fresh)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.exec(fresh ? kFreshHeadStatement : kHeadStatement))
        ThrowDatabaseError(query.lastError());
    if (!query.next()) {
        if (query.lastError().isValid())
            ThrowDatabaseError(query.lastError());
        return {}; // no rows yet
    }
    return {query.value(0).toInt(), TextOf(query.value(1), true).value_or(QString())};
}

TAuditRow ReadRow(const QSqlQuery& query)
{
    TAuditRow row;
    row.Id = query.value(0).toInt();
    row.Moment = MomentOf(query.value(1));
    row.User = TextOf(query.value(2));
    row.Station = TextOf(query.value(3));
    row.Action = query.value(4).toString();
    row.Table = TextOf(query.value(5));
    row.Row = IntOf(query.value(6));
    row.Patient = IntOf(query.value(7));
    row.Detail = TextOf(query.value(8));
    row.Previous = TextOf(query.value(9), true);
    row.Hash = TextOf(query.value(10), true).value_or(QString());
    return row;
}

} // namespace

QByteArray AuditCanonicalText(const TAuditRow& row)
{
    QByteArray text("polycyte-auditoria-1");
    Field(text, "AUD_ID", QString::number(row.Id));
    Field(text, "AUD_MOMENTO",
          row.Moment.isValid() ? std::optional<QString>(row.Moment.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")))
                               : std::nullopt);
    Field(text, "AUD_USUARIO", row.User);
    Field(text, "AUD_ESTACAO", row.Station);
    Field(text, "AUD_ACAO", row.Action);
    Field(text, "AUD_TABELA", row.Table);
    Field(text, "AUD_REGISTRO", Number(row.Row));
    Field(text, "AUD_PACIENTE", Number(row.Patient));
    Field(text, "AUD_DETALHE", row.Detail);
    Field(text, "AUD_ANTERIOR", row.Previous);
    return text;
}

QString AuditHash(const TAuditRow& row)
{
    return QString::fromLatin1(QCryptographicHash::hash(AuditCanonicalText(row), QCryptographicHash::Sha256).toHex());
}

QString AuditChanges(const QVariantMap& before, const QVariantMap& after)
{
    QJsonObject changes;
    QSet<QString> fields(before.keyBegin(), before.keyEnd());
    fields.unite(QSet<QString>(after.keyBegin(), after.keyEnd()));
    for (const QString& field : fields) {
        const QJsonValue old = JsonOf(before.value(field)), now = JsonOf(after.value(field));
        if (old != now)
            changes.insert(field, QJsonArray{old, now});
    }
    if (changes.isEmpty())
        return {};
    const QString json = QString::fromUtf8(QJsonDocument(changes).toJson(QJsonDocument::Compact));
    QString ascii;
    ascii.reserve(json.size());
    for (const QChar c : json) {
        if (c.unicode() < 0x80)
            ascii += c;
        else
            ascii += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return ascii;
}

QString TAuditVerification::Reason() const
{
    switch (Fault) {
    case TFault::None:
        return {};
    case TFault::Hash:
        return QStringLiteral("seus dados não conferem com o hash gravado nele (o registro foi alterado)");
    case TFault::Link:
        return BrokenRow == 1 || Rows == 0
                   ? QStringLiteral("ele aponta para um registro anterior que não existe")
                   : QStringLiteral("ele não aponta para o hash do registro anterior (a corrente foi refeita ou "
                                    "um registro foi trocado)");
    case TFault::Gap:
        return MissingFrom == BrokenRow - 1
                   ? QStringLiteral("falta o registro %1 (foi apagado)").arg(MissingFrom)
                   : QStringLiteral("faltam os registros %1 a %2 (foram apagados)").arg(MissingFrom).arg(BrokenRow - 1);
    }
    return {};
}

std::optional<TAuditAnchor> TAuditVerification::Anchor() const
{
    if (!Ok() || Rows == 0)
        return std::nullopt;
    // A whole chain is numbered from 1 without holes: its last row's number is its count.
    return TAuditAnchor{Rows, LastHash};
}

QString TAuditAnchor::Text() const { return QStringLiteral("%1:%2").arg(Id).arg(Hash); }

std::optional<TAuditAnchor> TAuditAnchor::Parse(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^([1-9][0-9]{0,9}):([0-9a-fA-F]{64})$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    bool read = false;
    const qlonglong id = match.captured(1).toLongLong(&read);
    if (!read || id > std::numeric_limits<int>::max())
        return std::nullopt;
    return TAuditAnchor{static_cast<int>(id), match.captured(2).toLower()};
}

TAuditTrail::TAuditTrail(TDataModule1& module) : FModule(module) {}

TAuditRow TAuditTrail::Append(const TAuditEntry& entry)
{
    if (entry.Action.trimmed().isEmpty())
        throw EPolycyteError(QStringLiteral("Uma ação da trilha de auditoria precisa ser nomeada"));
    if (entry.Action.size() > kActionWidth || entry.Table.size() > kTableWidth)
        throw EPolycyteError(QStringLiteral("Ação ou tabela longa demais para a trilha de auditoria: %1 %2")
                                 .arg(entry.Action, entry.Table));
    TAuditRow row;
    row.Moment = ToMilliseconds(entry.Moment.isValid() ? entry.Moment : QDateTime::currentDateTimeUtc());
    row.User = Text((entry.User.isEmpty() ? FModule.User.Login : entry.User).left(kUserWidth));
    row.Station = Text((entry.Station.isEmpty() ? QSysInfo::machineHostName() : entry.Station).left(kStationWidth));
    row.Action = entry.Action;
    row.Table = Text(entry.Table);
    row.Row = entry.Row;
    row.Patient = entry.Patient;
    row.Detail = Text(entry.Detail);

    if (!FModule.InTransaction())
        FModule.StartTransaction();
    const QSqlDatabase& database = FModule.Database();
    // The next number is the lock. The key refuses a number twice, also one committed after this snapshot began,
    // and the engine makes an insert of a number another transaction holds uncommitted wait for it: committed,
    // this insert fails and the row is chained again after the last row committed; rolled back, this insert goes
    // through on the same link. So two workstations never fork the trail and a rolled-back append leaves no hole.
    // A lock row updated by every append would serialise the same way only in a transaction started after the
    // others' last append: the program's long snapshot would fail with an update conflict it could not recover
    // from without losing its own work.
    for (int attempt = 1;; ++attempt) {
        const THead head = ReadHead(database, attempt > 1);
        // The numbers never wrap: after the largest one the next would be negative, the key would refuse every
        // append from then on and the chain would read as broken. One row inserted with that number behind the
        // program's back would do the same, so it is said plainly instead.
        if (head.id >= std::numeric_limits<int>::max())
            throw EAuditTrailFull(
                QStringLiteral("A trilha de auditoria não aceita mais registros: seu último registro tem o número %1, "
                               "o maior possível. A trilha foi danificada (um registro gravado fora do programa) ou "
                               "está cheia. Avise o administrador: \"polycyte-dbtool audit-verify\" mostra onde ela "
                               "foi alterada.")
                    .arg(head.id));
        row.Id = head.id + 1;
        row.Previous = head.id > 0 ? std::optional<QString>(head.hash) : std::nullopt;
        row.Hash = AuditHash(row);

        QSqlQuery insert(database);
        // Through the procedure that alone may append, and only in the connected person's name.
        insert.prepare(QStringLiteral("execute procedure AUDITORIA_INCLUIR (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        const auto text = [](const std::optional<QString>& value) {
            return value ? QVariant(*value) : QVariant(QMetaType::fromType<QString>());
        };
        const auto number = [](const std::optional<int>& value) {
            return value ? QVariant(*value) : QVariant(QMetaType::fromType<int>());
        };
        insert.addBindValue(row.Id);
        insert.addBindValue(row.Moment);
        insert.addBindValue(text(row.User));
        insert.addBindValue(text(row.Station));
        insert.addBindValue(row.Action);
        insert.addBindValue(text(row.Table));
        insert.addBindValue(number(row.Row));
        insert.addBindValue(number(row.Patient));
        insert.addBindValue(text(row.Detail));
        insert.addBindValue(text(row.Previous));
        insert.addBindValue(row.Hash);
        if (insert.exec())
            return row;
        const QSqlError error = insert.lastError();
        if (attempt >= kAttempts || ReadHead(database, true).id < row.Id) {
            // The number is taken although it is not the last one committed: a row written beside the chain.
            if (IsKeyViolation(error))
                throw EAuditTrailFull(QStringLiteral("A trilha de auditoria não aceitou o registro %1: esse número já "
                                                     "está em uso por um registro fora da sequência (a trilha foi "
                                                     "danificada). Avise o administrador: \"polycyte-dbtool "
                                                     "audit-verify\" mostra onde ela foi alterada.")
                                          .arg(row.Id));
            ThrowDatabaseError(error);
        }
    }
}

TAuditVerification TAuditTrail::Verify()
{
    if (!FModule.InTransaction())
        FModule.StartTransaction();
    QSqlQuery query(FModule.Database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select ") + kColumns + QStringLiteral(" from AUDITORIA order by AUD_ID")))
        ThrowDatabaseError(query.lastError());
    TAuditVerification result;
    int previousId = 0;
    std::optional<QString> previousHash;
    while (query.next()) {
        const TAuditRow row = ReadRow(query);
        const auto broken = [&](TAuditVerification::TFault fault) {
            result.Fault = fault;
            result.BrokenRow = row.Id;
            return result;
        };
        if (row.Id > previousId + 1) {
            result.MissingFrom = previousId + 1;
            return broken(TAuditVerification::TFault::Gap);
        }
        if (AuditHash(row) != row.Hash)
            return broken(TAuditVerification::TFault::Hash);
        // A number at or below the previous one can only be the first row's, numbered 0 or less.
        if (row.Id != previousId + 1 || row.Previous != previousHash)
            return broken(TAuditVerification::TFault::Link);
        previousId = row.Id;
        previousHash = row.Hash;
        ++result.Rows;
    }
    if (query.lastError().isValid())
        ThrowDatabaseError(query.lastError());
    result.LastHash = previousHash.value_or(QString());
    return result;
}

TAnchorCheck TAuditTrail::Check(const TAuditAnchor& anchor)
{
    if (!FModule.InTransaction())
        FModule.StartTransaction();
    QSqlQuery query(FModule.Database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select AUD_HASH from AUDITORIA where AUD_ID = ?"));
    query.addBindValue(anchor.Id);
    if (!query.exec())
        ThrowDatabaseError(query.lastError());
    if (!query.next()) {
        if (query.lastError().isValid())
            ThrowDatabaseError(query.lastError());
        return TAnchorCheck::Missing;
    }
    return TextOf(query.value(0), true).value_or(QString()) == anchor.Hash ? TAnchorCheck::Held
                                                                            : TAnchorCheck::Different;
}

QString TAuditTrail::Alert()
{
    if (!FModule.InTransaction())
        FModule.StartTransaction();
    QSqlQuery query(FModule.Database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select count(*), max(AUD_ID) from AUDITORIA")) || !query.next())
        ThrowDatabaseError(query.lastError());
    const qlonglong rows = query.value(0).toLongLong();
    const qlonglong last = query.value(1).isNull() ? 0 : query.value(1).toLongLong();
    query.finish();
    const QString check = QStringLiteral(" Confira a trilha na janela Auditoria (\"Verificar integridade\") ou com "
                                         "\"polycyte-dbtool audit-verify\".");
    if (rows == 0)
        return {};
    if (last >= std::numeric_limits<int>::max())
        return QStringLiteral("A trilha de auditoria não aceita mais registros: seu último registro tem o número %1, o "
                              "maior possível (a trilha foi danificada ou está cheia). Entradas, relatórios e contas "
                              "novas deixam de ser registrados.")
                   .arg(last) +
               check;
    if (last != rows)
        return QStringLiteral("A trilha de auditoria tem %1 registros, mas o último tem o número %2: registros foram "
                              "apagados ou gravados fora da sequência.")
                   .arg(rows)
                   .arg(last) +
               check;
    if (!query.exec(QStringLiteral("select ") + kColumns + QStringLiteral(" from AUDITORIA where AUD_ID = %1").arg(last)) ||
        !query.next())
        ThrowDatabaseError(query.lastError());
    const TAuditRow row = ReadRow(query);
    if (AuditHash(row) != row.Hash)
        return QStringLiteral("O último registro da trilha de auditoria (número %1) não confere com o hash gravado nele: "
                              "ele foi alterado ou gravado fora do programa.")
                   .arg(last) +
               check;
    return {};
}
