#include "TQuery.h"

#include "SqlError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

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
    auto& model = const_cast<QSqlQueryModel&>(FModel);
    while (FRow >= model.rowCount() && model.canFetchMore())
        model.fetchMore();
    return FRow >= model.rowCount();
}

QVariant TQuery::FieldByName(const QString& column) const
{
    if (Eof())
        return QVariant();
    return FModel.record(FRow).value(column);
}
