/*
 * Records audit entries either inside the caller's write transaction (AppendToWrite) or apart from
 * it on the second connection (Record), turning an EPolycyteError from the trail into
 * EAuditNotRecorded with a message for the operator. Permit joins the role check of Allowed to
 * Record, showing any failure in a dialog and answering false instead of throwing. StoredValues
 * and Comparable read a row's current columns and normalise them so they compare with the values
 * about to be written.
 */
#include "ActionAudit.h"

#include "Dialogs.h"
#include "PolycyteError.h"
#include "SqlError.h"
#include "UfrmDataModule.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const QString kErrorCaption = QStringLiteral("ERRO");

} // namespace

TAuditEntry AuditEntry(const QString& action, const QString& table, std::optional<int> row, std::optional<int> patient,
                       const QString& detail)
{
    TAuditEntry entry;
    entry.Action = action;
    entry.Table = table;
    entry.Row = row;
    entry.Patient = patient;
    entry.Detail = detail;
    return entry;
}

namespace ActionAudit {

void AppendToWrite(TDataModule1& module, const TAuditEntry& entry, const QString& what)
{
    try {
        TAuditTrail(module).Append(entry);
    } catch (const EPolycyteError& error) {
        throw EAuditNotRecorded(
            QStringLiteral("Nada foi gravado: não foi possível registrar %1 na trilha de auditoria.\n\n%2")
                .arg(what, error.Message()));
    }
}

void Record(TDataModule1& module, const QList<TAuditEntry>& entries, const QString& caption)
{
    try {
        // All entries are appended inside one RunApart call, so a failure on any of them reaches
        // the catch below as one refusal of the whole command.
        module.RunApart([&](TDataModule1& apart) {
            TAuditTrail trail(apart);
            for (const TAuditEntry& entry : entries)
                trail.Append(entry);
        });
    } catch (const EPolycyteError& error) {
        throw EAuditNotRecorded(QStringLiteral("O comando \"%1\" não foi executado: não foi possível registrá-lo na "
                                               "trilha de auditoria, que guarda quem acessou os dados de cada "
                                               "paciente.\n\n%2")
                                    .arg(caption, error.Message()));
    }
}

bool Allowed(const TDataModule1& module, TRight right)
{
    try {
        RequireRight(module.User, right);
        return true;
    } catch (const EAccessDenied& refusal) {
        Dialogs().Error(kErrorCaption, refusal.Message());
        return false;
    }
}

bool Permit(TDataModule1& module, std::optional<TRight> right, const TAuditEntry& entry, const QString& caption)
{
    // With no right given, only the recording decides; a refused right returns before anything is
    // recorded, so a refusal leaves no entry.
    if (right && !Allowed(module, *right))
        return false;
    try {
        Record(module, {entry}, caption);
        return true;
    } catch (const EPolycyteError& error) {
        Dialogs().Error(kErrorCaption, error.Message());
        return false;
    }
}

QVariantMap StoredValues(TDataModule1& module, const QString& table, const QString& key, int id,
                         const QStringList& columns)
{
    QSqlQuery query(module.Database());
    query.setForwardOnly(true);
    // Names are joined into the statement text and only the id is bound; columns {"A","B"}, table
    // "T" and key "ID" give "select A, B from T where ID = ?".
    if (!query.prepare(
            QStringLiteral("select %1 from %2 where %3 = ?").arg(columns.join(QStringLiteral(", ")), table, key)))
        ThrowDatabaseError(query.lastError());
    query.addBindValue(id);
    if (!query.exec())
        ThrowDatabaseError(query.lastError());
    QVariantMap values;
    // No row and no error means no such id; the empty map is returned without passing through
    // Comparable.
    if (!query.next()) {
        if (query.lastError().isValid())
            ThrowDatabaseError(query.lastError());
        return values;
    }
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        values.insert(record.fieldName(i), query.value(i));
    return Comparable(values);
}

QVariantMap Comparable(const QVariantMap& values)
{
    QVariantMap comparable;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        QVariant value = it.value();
        // Blobs arrive as bytes; decoding them as UTF-8 (a null blob as a null text) lets the
        // trimming below reach them.
        if (value.metaType() == QMetaType::fromType<QByteArray>())
            value = value.isNull() ? QVariant(QMetaType::fromType<QString>())
                                   : QVariant(QString::fromUtf8(value.toByteArray()));
        // Whole numbers of any width as one type, so a record number bound as a 64-bit value equals the stored
        // INTEGER.
        switch (value.metaType().id()) {
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            value = value.isNull() ? QVariant(QMetaType::fromType<qlonglong>()) : QVariant(value.toLongLong());
            break;
        default:
            break;
        }
        // Only trailing blanks go, so a fixed-width "ABC  " equals a written "ABC"; leading blanks
        // stay.
        if (value.metaType() == QMetaType::fromType<QString>() && !value.isNull()) {
            QString text = value.toString();
            while (text.endsWith(QLatin1Char(' ')))
                text.chop(1);
            value = text;
        }
        // Upper-casing merges "pac_nome" and "PAC_NOME" into one key; the later one in map order
        // wins.
        comparable.insert(it.key().toUpper(), value);
    }
    return comparable;
}

} // namespace ActionAudit
