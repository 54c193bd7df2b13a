// A statement written as lines with named parameters (":NAME"), run in its data module's transaction; its
// rows are held by a model that grids show and that fetches them as they are needed.
#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// The rows of a query as grids and readers see them. Rows are fetched from the start as they are needed; once
// the list's row count is known, a row far ahead (the last one, say) is read on its own page through the
// engine's ROWS clause, so reaching it does not fetch every row before it. Fixed-width text columns come back
// padded to their width in bytes of the connection's character set, so their trailing blanks are dropped.
class TQueryModel : public QSqlQueryModel {
public:
    // Rows a page holds, and how far ahead of the rows already read a row is still read in sequence.
    static constexpr int kPageRows = 256;
    static constexpr int kSequentialReach = 1024;

    // The statement the rows came from, for reading pages of it later; also notes the column types.
    void SetSource(const QSqlDatabase& database, const QString& statement, const QVariantMap& params);
    // Declares how many rows the statement gives; rowCount() is then that number.
    void SetKnownRowCount(int rows);
    void clear() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QVariant RawValue(int row, int column) const;
    const QList<QVariant>* PageRow(int row) const;
    QVariant Trimmed(QVariant value, int column) const;

    QList<bool> FFixedWidth;
    QSqlDatabase FDatabase;
    QString FStatement;
    QVariantMap FParams;
    int FKnownRows = -1;
    mutable int FReadThrough = -1; // the last row read in sequence through the model's own cursor
    mutable QHash<int, QList<QList<QVariant>>> FPages;
};

class TQuery {
public:
    TQuery(QString name, QStringList initialSql);

    const QString& Name() const { return FName; }
    // The statement's lines; change them only while the query is closed.
    QStringList SQL;

    // Sets a named parameter, written ":NAME" in the statement. Parameters are cleared with Clear().
    void ParamByName(const QString& name, const QVariant& value) { FParams.insert(name, value); }
    // Empties the statement and its parameters.
    void Clear();

    // Runs the statement on the connection and keeps its rows; the current row is the first one.
    // Throws EDatabaseError with the engine's message when the statement fails.
    void Open(const QSqlDatabase& database);
    // Runs a statement that returns no rows.
    void ExecSQL(const QSqlDatabase& database);
    // Drops the rows; the model shows none until the next Open.
    void Close();
    bool Active() const { return FActive; }
    // How many times the query has been opened: the same number later, while it is active, means the same rows.
    quint64 Openings() const { return FOpenings; }

    // Row navigation over the rows fetched so far (more are fetched when needed).
    bool Eof() const;
    void First() { FRow = 0; }
    void Next() { ++FRow; }
    int CurrentRow() const { return FRow; }
    // Makes row (0-based) the current one.
    void MoveTo(int row) { FRow = row; }
    // The number of rows: the declared count when known, otherwise after fetching every row.
    int RecordCount();
    // Declares the number of rows the statement gives (counted separately), so that no row has to be fetched
    // to know it or to reach the last one.
    void SetRecordCount(int rows) { FModel.SetKnownRowCount(rows); }
    // The value of a column of the current row; an invalid QVariant when there is no current row.
    QVariant FieldByName(const QString& column) const;

    QSqlQueryModel* Model() { return &FModel; }

private:
    QSqlQuery Prepare(const QSqlDatabase& database);

    QString FName;
    QVariantMap FParams;
    mutable TQueryModel FModel; // fetching more rows does not change what the query is
    bool FActive = false;
    quint64 FOpenings = 0;
    int FRow = 0;
};
