// The grid of a record window: follows one of the shared list queries, colours its rows by status, keeps the
// query's current row in step with its own, and reports the current row, title clicks and released keys.
#pragma once

#include <QIdentityProxyModel>
#include <QSet>
#include <QTableView>
#include <cstdint>
#include <functional>

class TDataSource;
class TQuery;

// What the grid shows of a list: column captions, alignment and display format by field name; every
// column not named is hidden.
class TListGridModel : public QIdentityProxyModel {
public:
    struct TColumn {
        QString field;
        QString caption;
        int width = 100;
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
        std::function<QString(const QVariant&)> format = nullptr; // none: the value's own text
    };

    explicit TListGridModel(QObject* parent = nullptr) : QIdentityProxyModel(parent) {}
    void SetColumns(QList<TColumn> columns) { FColumns = std::move(columns); }
    const QList<TColumn>& Columns() const { return FColumns; }
    // The description of a source column, or null for a hidden column.
    const TColumn* ColumnOf(int section) const;
    // The field name of a column.
    QString FieldName(int section) const;
    // The column of a field, or -1.
    int ColumnIndex(const QString& field) const;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<TColumn> FColumns;
};

class TListGrid : public QTableView {
    Q_OBJECT

public:
    struct TRowStatus {
        std::int32_t status = 0;
        std::int32_t id = 0;
    };

    explicit TListGrid(const QString& objectName, QWidget* parent = nullptr);

    // Shows the list of a data source; its query is the one whose current row the grid keeps in step.
    void Bind(TDataSource& source, TQuery& query, QList<TListGridModel::TColumn> columns);
    // Row colours from two columns of the drawn row (the patient and doctor lists).
    void SetStatusColumns(const QString& statusField, const QString& idField);
    // Row colours from elsewhere (an examination list colours its rows by its patient).
    void SetRowStatus(std::function<TRowStatus(int row)> rowStatus) { FRowStatus = std::move(rowStatus); }
    TRowStatus RowStatus(int row) const;

    // The current row (0-based), or -1 when the list is empty.
    int CurrentRowNumber() const;
    // Makes a row current, clamped to the list (rows not fetched yet are fetched), and reports it with
    // CurrentRowShown even when it was current already; an empty list reports -1.
    void MakeCurrent(int row);
    // Makes the query's current row the grid's (after the list was rebuilt).
    void FollowQuery();
    // Shows the query's current row as the grid's without reporting it (the list was opened again as it was).
    void ShowQueryRow();
    // The value of a field in a row; invalid when there is no such row or field.
    QVariant Value(int row, const QString& field) const;
    int RowCount() const;
    TListGridModel* GridModel() const { return FModel; }

signals:
    // The current row changed or was made current again: the window's current-row actions run here. They
    // must not move the grid's current row.
    void CurrentRowShown(int row);
    // A column title was clicked; field is the column's field name.
    void TitleClicked(const QString& field);
    // A key pressed and released on the grid. A release whose press went elsewhere (Enter closing a message box
    // over the grid) is none: it would start again what the box was about, in a loop.
    void KeyReleased(int key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ApplyColumns();
    void CurrentChanged(const QModelIndex& current);

    QSet<int> FPressed; // keys pressed on the grid and not yet released

    TListGridModel* FModel;
    TQuery* FQuery = nullptr;
    std::function<TRowStatus(int row)> FRowStatus;
    bool FResetting = false;
    bool FPositioning = false;
    QMetaObject::Connection FReopened;
};
