#include "TQuery.h"

#include "SqlError.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// The client library's type code of a fixed-width text column.
constexpr int kFixedWidthText = 452;
} // namespace

QVariant TQueryModel::data(const QModelIndex& index, int role) const
{
    QVariant value = QSqlQueryModel::data(index, role);
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && index.column() < FFixedWidth.size() &&
        FFixedWidth[index.column()] && value.typeId() == QMetaType::QString) {
        QString text = value.toString();
        qsizetype end = text.size();
        while (end > 0 && text[end - 1] == QLatin1Char(' '))
            --end;
        text.truncate(end);
        value = text;
    }
    return value;
}

void TQueryModel::NoteColumnTypes()
{
    const QSqlRecord columns = record();
    FFixedWidth.clear();
    for (int i = 0; i < columns.count(); ++i)
        FFixedWidth.append((columns.field(i).typeID() & ~1) == kFixedWidthText); // the low bit marks a nullable column
}

TQuery::TQuery(QString name, QStringList initialSql) : SQL(std::move(initialSql)), FName(std::move(name)) {}

void TQuery::Clear()
{
    Close();
    SQL.clear();
    FParams.clear();
}

QSqlQuery TQuery::Prepare(const QSqlDatabase& database)
{
    QSqlQuery query(database);
    if (!query.prepare(SQL.join(QLatin1Char('\n'))))
        ThrowDatabaseError(query.lastError());
    for (auto it = FParams.cbegin(); it != FParams.cend(); ++it)
        query.bindValue(QLatin1Char(':') + it.key(), it.value());
    if (!query.exec())
        ThrowDatabaseError(query.lastError());
    return query;
}

void TQuery::Open(const QSqlDatabase& database)
{
    Close();
    FModel.setQuery(Prepare(database));
    if (FModel.lastError().isValid())
        ThrowDatabaseError(FModel.lastError());
    FModel.NoteColumnTypes();
    FActive = true;
    FRow = 0;
}

void TQuery::ExecSQL(const QSqlDatabase& database)
{
    Close();
    Prepare(database);
}

void TQuery::Close()
{
    FModel.clear();
    FActive = false;
    FRow = 0;
}

bool TQuery::Eof() const
{
    if (!FActive)
        return true;
    while (FRow >= FModel.rowCount() && FModel.canFetchMore())
        FModel.fetchMore();
    return FRow >= FModel.rowCount();
}

QVariant TQuery::FieldByName(const QString& column) const
{
    if (Eof())
        return QVariant();
    const int index = FModel.record().indexOf(column);
    return index < 0 ? QVariant() : FModel.data(FModel.index(FRow, index));
}

int TQuery::RecordCount()
{
    if (!FActive)
        return 0;
    while (FModel.canFetchMore())
        FModel.fetchMore();
    return FModel.rowCount();
}
