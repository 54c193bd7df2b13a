/*
 * Builds the audit window's query from a filter, adding one condition and one named parameter per
 * filled field, runs it on the second connection through RunApart, and turns each row into display
 * texts. List asks for one row more than the limit so CountText can tell the operator that more
 * exist. Verify and Alert run the trail's own checks the same way, and VerificationText words the
 * outcome.
 */
#include "AuditListing.h"

#include "SqlError.h"
#include "UfrmDataModule.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTime>
#include <algorithm>

namespace {

// Texts the database's character set cannot hold match no row: the engine would refuse the parameter.
bool Storable(const QString& text)
{
    // A text counts as storable only when encoding it to windows-1252 reports no error; a text
    // with a character outside that code page fails and its filter becomes "1 = 0".
    QStringEncoder encoder("windows-1252");
    const QByteArray encoded = encoder.encode(text);
    return encoder.isValid() && !encoder.hasError();
}

bool AllDigits(const QString& text)
{
    // An empty text is not all digits, so an empty patient filter never reaches the record-number
    // branch.
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
}

// Blobs of text may come back as bytes, already in the connection's UTF-8.
QString Text(const QVariant& value)
{
    if (value.isNull())
        return {};
    // Only values that are not bytes are trimmed; text decoded from a blob keeps its blanks.
    return value.metaType() == QMetaType::fromType<QByteArray>() ? QString::fromUtf8(value.toByteArray())
                                                                 : value.toString().trimmed();
}

QString Number(const QVariant& value) { return value.isNull() ? QString() : QString::number(value.toLongLong()); }

// The engine's own text of a stored UTC moment, "yyyy-mm-dd hh:mm:ss.ffff", as the local time.
QString LocalMoment(const QVariant& value)
{
    // Characters 0 to 9 are read as the date and 11 to 18 as the time, so fractions of a second
    // are dropped; the moment is taken as UTC and shown in the machine's zone.
    const QString text = value.toString().trimmed();
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11, 8), QStringLiteral("HH:mm:ss"));
    return QDateTime(date, time, Qt::UTC).toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// The start of a local day as the trail stores moments (UTC).
QDateTime DayStart(const QDate& day) { return QDateTime(day, QTime(0, 0)).toUTC(); }

} // namespace

namespace AuditListing {

QStringList KnownActions()
{
    return {QStringLiteral("criar"),       QStringLiteral("alterar"),        QStringLiteral("inativar"),
            QStringLiteral("reativar"),    QStringLiteral("status"),         QStringLiteral("salvar"),
            QStringLiteral("revisar"),     QStringLiteral("evolucao"),       QStringLiteral("imprimir"),
            QStringLiteral("pdf"),         QStringLiteral("dicom"),          QStringLiteral("pacs"),
            QStringLiteral("exportar"),    QStringLiteral("assinar"),        QStringLiteral("adendo"),
            QStringLiteral("entrar"),      QStringLiteral("login recusado"), QStringLiteral("bloquear"),
            QStringLiteral("desbloquear"), QStringLiteral("senha"),          QStringLiteral("selo violado"),
            QStringLiteral("diagnóstico recusado")};
}

TAuditListing List(TDataModule1& module, const TAuditFilter& filter, int limit)
{
    QStringList conditions;
    QVariantMap values;
    if (filter.From.isValid()) {
        conditions << QStringLiteral("A.AUD_MOMENTO >= :desde");
        // From counts from the local midnight starting that day, converted to UTC to match the
        // stored moments.
        values.insert(QStringLiteral("desde"), DayStart(filter.From));
    }
    if (filter.To.isValid()) {
        conditions << QStringLiteral("A.AUD_MOMENTO < :ate");
        // Comparing strictly below the next day's local midnight makes To include the whole of its
        // last day.
        values.insert(QStringLiteral("ate"), DayStart(filter.To.addDays(1)));
    }
    const QString user = filter.User.trimmed();
    if (!user.isEmpty()) {
        // A text the database cannot encode makes the condition match nothing; its value is still
        // put in the map, but the binding loop skips it because ":usuario" no longer appears in
        // the statement.
        conditions << (Storable(user) ? QStringLiteral("A.AUD_USUARIO containing :usuario") : QStringLiteral("1 = 0"));
        values.insert(QStringLiteral("usuario"), user);
    }
    const QString action = filter.Action.trimmed();
    if (!action.isEmpty()) {
        conditions << (Storable(action) ? QStringLiteral("A.AUD_ACAO = :acao") : QStringLiteral("1 = 0"));
        values.insert(QStringLiteral("acao"), action);
    }
    const QString patient = filter.Patient.trimmed();
    // Up to nine digits are read as a record number, keeping toInt within int range (999999999 at
    // most); longer digit strings or any other text search the name instead.
    if (AllDigits(patient) && patient.size() <= 9) {
        conditions << QStringLiteral("P.PAC_PRONTUARIO = :prontuario");
        values.insert(QStringLiteral("prontuario"), patient.toInt());
    } else if (!patient.isEmpty()) {
        conditions << (Storable(patient) ? QStringLiteral("P.PAC_NOME containing :nome") : QStringLiteral("1 = 0"));
        values.insert(QStringLiteral("nome"), patient);
    }
    // One row more than shown tells whether there are more. The newest first, down the trail's descending index.
    QString statement = QStringLiteral(
        "select first (:limite) A.AUD_ID, cast(A.AUD_MOMENTO as varchar(24)), A.AUD_USUARIO, A.AUD_ESTACAO, "
        "A.AUD_ACAO, A.AUD_TABELA, A.AUD_REGISTRO, A.AUD_PACIENTE, A.AUD_DETALHE, P.PAC_PRONTUARIO, P.PAC_NOME "
        "from AUDITORIA A left join PACIENTE P on P.PAC_ID = A.AUD_PACIENTE");
    // Conditions are joined with "and", so every filled field must match; with none, the whole
    // trail is listed up to the limit.
    if (!conditions.isEmpty())
        statement += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    statement += QStringLiteral(" order by A.AUD_ID desc");

    TAuditListing listing;
    module.RunApart([&](TDataModule1& apart) {
        QSqlQuery query(apart.Database());
        query.setForwardOnly(true);
        if (!query.prepare(statement))
            ThrowDatabaseError(query.lastError());
        // For the default limit of 1000 this fetches up to 1001 rows; the extra one is never shown
        // and only tells whether more exist.
        query.bindValue(QStringLiteral(":limite"), limit + 1);
        // Each value is bound only when its placeholder occurs in the statement, since the
        // conditions replaced by "1 = 0" have none.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (statement.contains(QLatin1Char(':') + it.key()))
                query.bindValue(QLatin1Char(':') + it.key(), it.value());
        if (!query.exec())
            ThrowDatabaseError(query.lastError());
        listing = {};
        while (query.next()) {
            // A further row after the limit sets More and ends the loop without adding that row.
            if (listing.Rows.size() == limit) {
                listing.More = true;
                break;
            }
            TAuditListRow row;
            row.Id = query.value(0).toInt();
            row.Moment = LocalMoment(query.value(1));
            row.User = Text(query.value(2));
            row.Station = Text(query.value(3));
            row.Action = Text(query.value(4));
            row.Table = Text(query.value(5));
            row.Record = Number(query.value(6));
            // A stored patient id whose joined name is null is shown as "código" with that id;
            // otherwise the record number and name are shown.
            if (!query.value(7).isNull())
                row.Patient = query.value(10).isNull()
                                  ? QStringLiteral("código %1").arg(Number(query.value(7)))
                                  : QStringLiteral("%1 - %2").arg(Number(query.value(9)), Text(query.value(10)));
            row.Detail = Text(query.value(8));
            listing.Rows << row;
        }
        // An error that ended the fetch is raised rather than returned as a shorter listing.
        if (query.lastError().isValid())
            ThrowDatabaseError(query.lastError());
    });
    return listing;
}

QString CountText(const TAuditListing& listing, int limit)
{
    if (listing.More)
        return QStringLiteral("Mostrando os %1 registros mais recentes que atendem ao filtro; há mais. Restrinja o "
                              "período ou os filtros para ver os anteriores.")
            .arg(limit);
    // Singular for exactly one row, plural otherwise, including zero.
    return listing.Rows.size() == 1 ? QStringLiteral("1 registro")
                                    : QStringLiteral("%1 registros").arg(listing.Rows.size());
}

TAuditVerification Verify(TDataModule1& module)
{
    TAuditVerification result;
    // Running apart lets the check see rows committed by any workstation without touching the
    // program's transaction.
    module.RunApart([&](TDataModule1& apart) { result = TAuditTrail(apart).Verify(); });
    return result;
}

QString Alert(TDataModule1& module)
{
    QString alert;
    module.RunApart([&](TDataModule1& apart) { alert = TAuditTrail(apart).Alert(); });
    return alert;
}

QString VerificationText(const TAuditVerification& result)
{
    // A broken trail names the first row found broken and the reason the verification gives.
    if (!result.Ok())
        return QStringLiteral("A trilha de auditoria foi alterada a partir do registro %1: %2.")
            .arg(result.BrokenRow)
            .arg(result.Reason());
    return result.Rows == 1 ? QStringLiteral("A trilha de auditoria está íntegra (1 registro).")
                            : QStringLiteral("A trilha de auditoria está íntegra (%1 registros).").arg(result.Rows);
}

} // namespace AuditListing
