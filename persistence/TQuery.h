// A statement written as lines with named parameters (":NAME"), run in its data module's transaction; its
// rows are held by a model that grids show and that fetches them as they are needed.
#pragma once

#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// The rows of a query as grids and readers see them. Fixed-width text columns come back from the server
// padded to their width in bytes of the connection's character set, so their trailing blanks are dropped.
class TQueryModel : public QSqlQueryModel {
public:
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Notes which columns are fixed-width texts; called after each new statement.
    void NoteColumnTypes();

private:
    QList<bool> FFixedWidth;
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

    // Row navigation over the rows fetched so far (more are fetched when needed).
    bool Eof() const;
    void First() { FRow = 0; }
    void Next() { ++FRow; }
    int CurrentRow() const { return FRow; }
    // Makes row (0-based) the current one.
    void MoveTo(int row) { FRow = row; }
    // Fetches every row and returns how many there are.
    int RecordCount();
    // The value of a column of the current row; an invalid QVariant when there is no current row.
    QVariant FieldByName(const QString& column) const;

    QSqlQueryModel* Model() { return &FModel; }

private:
    QSqlQuery Prepare(const QSqlDatabase& database);

    QString FName;
    QVariantMap FParams;
    mutable TQueryModel FModel; // fetching more rows does not change what the query is
    bool FActive = false;
    int FRow = 0;
};
