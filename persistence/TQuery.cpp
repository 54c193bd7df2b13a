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

void TQueryModel::SetSource(const QSqlDatabase& database, const QString& statement, const QVariantMap& params)
{
    FDatabase = database;
    FStatement = statement;
    FParams = params;
    FKnownRows = -1;
    FReadThrough = -1;
    FPages.clear();
    const QSqlRecord columns = record();
    FFixedWidth.clear();
    for (int i = 0; i < columns.count(); ++i)
        FFixedWidth.append((columns.field(i).typeID() & ~1) == kFixedWidthText); // the low bit marks a nullable column
}

void TQueryModel::SetKnownRowCount(int rows)
{
    const int shown = rowCount();
    if (rows > shown) {
        // The rows already shown stay where they are, with the grid's current row and scroll position; the
        // grid only learns that more follow.
        beginInsertRows(QModelIndex(), shown, rows - 1);
        FKnownRows = rows;
        FReadThrough = QSqlQueryModel::rowCount() - 1;
        endInsertRows();
        return;
    }
    beginResetModel();
    FKnownRows = rows;
    FReadThrough = QSqlQueryModel::rowCount() - 1;
    endResetModel();
}

void TQueryModel::clear()
{
    FKnownRows = -1;
    FReadThrough = -1;
    FPages.clear();
    QSqlQueryModel::clear();
    // A closed query keeps no handle on the connection, so the connection can be removed when the program ends.
    FDatabase = QSqlDatabase();
    FStatement.clear();
}

int TQueryModel::rowCount(const QModelIndex& parent) const
{
    return FKnownRows >= 0 && !parent.isValid() ? FKnownRows : QSqlQueryModel::rowCount(parent);
}

bool TQueryModel::canFetchMore(const QModelIndex& parent) const
{
    return FKnownRows < 0 && QSqlQueryModel::canFetchMore(parent);
}

QVariant TQueryModel::data(const QModelIndex& index, int role) const
{
    if (FKnownRows < 0 || !index.isValid())
        return Trimmed(QSqlQueryModel::data(index, role), index.column());
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    return Trimmed(RawValue(index.row(), index.column()), index.column());
}

QVariant TQueryModel::RawValue(int row, int column) const
{
    if (row <= FReadThrough + kSequentialReach) {
        // Near the rows read so far: move the model's own cursor on, which reads the rows in between.
        QSqlQuery cursor = query(); // a copy shares the model's own result and its position
        if (!cursor.seek(row))
            return QVariant();
        FReadThrough = std::max(FReadThrough, row);
        return cursor.value(column);
    }
    const QList<QVariant>* values = PageRow(row);
    return values && column < values->size() ? values->at(column) : QVariant();
}

const QList<QVariant>* TQueryModel::PageRow(int row) const
{
    const int page = row / kPageRows;
    auto found = FPages.find(page);
    if (found == FPages.end()) {
        QSqlQuery reader(FDatabase);
        reader.setForwardOnly(true);
        const QString paged =
            FStatement + QStringLiteral("\nrows %1 to %2").arg(page * kPageRows + 1).arg((page + 1) * kPageRows);
        if (!reader.prepare(paged))
            return nullptr;
        for (auto it = FParams.cbegin(); it != FParams.cend(); ++it)
            reader.bindValue(QLatin1Char(':') + it.key(), it.value());
        if (!reader.exec())
            return nullptr;
        QList<QList<QVariant>> rows;
        while (reader.next()) {
            QList<QVariant> values;
            const int columns = reader.record().count();
            for (int i = 0; i < columns; ++i)
                values.append(reader.value(i));
            rows.append(values);
        }
        found = FPages.insert(page, rows);
    }
    const int offset = row - page * kPageRows;
    return offset < found->size() ? &found->at(offset) : nullptr;
}

QVariant TQueryModel::Trimmed(QVariant value, int column) const
{
    if (column < FFixedWidth.size() && FFixedWidth[column] && value.typeId() == QMetaType::QString) {
        QString text = value.toString();
        qsizetype end = text.size();
        while (end > 0 && text[end - 1] == QLatin1Char(' '))
            --end;
        text.truncate(end);
        value = text;
    }
    return value;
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
    FModel.SetSource(database, SQL.join(QLatin1Char('\n')), FParams);
    FActive = true;
    ++FOpenings;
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
    // A result that gave rows and then ends with an error (its connection lost meanwhile) is an error, never a
    // shorter result. (A statement whose first fetch fails, such as a filter longer than its column, still reads
    // as empty, as it always has.)
    if (FRow >= FModel.rowCount() && FModel.rowCount() > 0)
        if (const QSqlError fetched = FModel.query().lastError(); fetched.isValid())
            ThrowDatabaseError(fetched);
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
    if (!FModel.canFetchMore())
        return FModel.rowCount();
    while (FModel.canFetchMore())
        FModel.fetchMore();
    return FModel.rowCount();
}
