/*
 * A QTableView over a TListGridModel proxy that captions, formats and hides the columns of a
 * TDataSource, with a delegate painting each row from RowColours. Bind ties the grid to a query.
 * Grid moves reach the query through CurrentChanged and MoveTo. Query moves reach the grid through
 * MakeCurrent, FollowQuery, and ShowQueryRow on Reopened. FPositioning and FResetting silence the
 * selection model's signal during programmatic moves and model resets, so the query is not moved
 * back. Key presses are tracked so KeyReleased fires only for keys pressed on the grid.
 */
#include "ListGrid.h"

#include "ListRowColours.h"
#include "TDataSource.h"
#include "TQuery.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Paints each cell in its row's colours, then lets the grid draw the text as usual, regular weight.
class TRowColourDelegate : public QStyledItemDelegate {
public:
    explicit TRowColourDelegate(TListGrid* grid) : QStyledItemDelegate(grid), FGrid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Without a status function RowStatus is all zeros; the current row is matched by row
        // number alone, so every cell of that row is painted as current.
        const TListGrid::TRowStatus row = FGrid->RowStatus(index.row());
        const bool current = FGrid->currentIndex().isValid() && FGrid->currentIndex().row() == index.row();
        const TRowColours colours = RowColours(row.status, row.id, current);
        painter->fillRect(option.rect, colours.background);
        QStyleOptionViewItem look = option;
        // Selection and focus states are removed so the style draws no highlight over the row
        // colours; the current row's look comes from RowColours instead.
        look.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        look.palette.setColor(QPalette::Text, colours.text);
        look.palette.setColor(QPalette::HighlightedText, colours.text);
        look.font.setBold(false);
        QStyledItemDelegate::paint(painter, look, index);
    }

private:
    TListGrid* FGrid;
};

} // namespace

const TListGridModel::TColumn* TListGridModel::ColumnOf(int section) const
{
    // The source's header text is the field name, compared case-insensitively with the configured
    // fields; the first match wins, and an unconfigured field gives null, which hides the column.
    const QString field = FieldName(section);
    for (const TColumn& column : FColumns) {
        if (column.field.compare(field, Qt::CaseInsensitive) == 0)
            return &column;
    }
    return nullptr;
}

QString TListGridModel::FieldName(int section) const
{
    // Field names are read from the source model, so the captions returned by this proxy's
    // headerData never interfere.
    return sourceModel() ? sourceModel()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
}

int TListGridModel::ColumnIndex(const QString& field) const
{
    for (int i = 0; i < columnCount(); ++i) {
        if (FieldName(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant TListGridModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::TextAlignmentRole) {
        const TColumn* column = ColumnOf(index.column());
        // Hidden columns carry no alignment.
        return column ? QVariant(column->alignment) : QVariant();
    }
    if (role == Qt::DisplayRole) {
        const TColumn* column = ColumnOf(index.column());
        // The formatter receives the source's display value; without a formatter the value passes
        // through unchanged.
        if (column && column->format)
            return column->format(QIdentityProxyModel::data(index, role));
    }
    return QIdentityProxyModel::data(index, role);
}

QVariant TListGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        const TColumn* column = ColumnOf(section);
        if (column)
            return column->caption;
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

TListGrid::TListGrid(const QString& objectName, QWidget* parent) : QTableView(parent), FModel(new TListGridModel(this))
{
    setObjectName(objectName);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new TRowColourDelegate(this));
    setWordWrap(false);
    verticalHeader()->hide();
    // Fixed row heights: the grid never measures rows it has not fetched.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Six pixels of padding are added above the font height.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    setModel(FModel);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { CurrentChanged(current); });
    // Between the two reset signals FResetting makes CurrentChanged ignore selection changes, so
    // the query is not moved; columns are applied again once the reset ends.
    connect(FModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] { FResetting = true; });
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
        ApplyColumns();
        FResetting = false;
    });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { emit TitleClicked(FModel->FieldName(section)); });
}

void TListGrid::Bind(TDataSource& source, TQuery& query, QList<TListGridModel::TColumn> columns)
{
    FQuery = &query;
    // Columns are set before the source so that the reset setSourceModel causes already finds
    // them.
    FModel->SetColumns(std::move(columns));
    FModel->setSourceModel(&source);
    ApplyColumns();
    // Dropping the previous connection stops an earlier source's Reopened from repositioning this
    // grid after a rebind.
    disconnect(FReopened);
    FReopened = connect(&source, &TDataSource::Reopened, this, &TListGrid::ShowQueryRow);
}

void TListGrid::ShowQueryRow()
{
    // The same row as before the list was opened again: nothing about it changed for the window, whose
    // current-row actions are therefore not run again.
    if (!FQuery || !FQuery->Active())
        return;
    const int row = FQuery->CurrentRow();
    // Fetches in batches until the row is loaded: for query row 250 with 100 rows fetched,
    // fetchMore runs until there are at least 251 rows or nothing more.
    while (row >= FModel->rowCount() && FModel->canFetchMore(QModelIndex()))
        FModel->fetchMore(QModelIndex());
    if (row >= FModel->rowCount())
        return;
    // The index uses the first visible column, clamped into the column range; with no columns at
    // all this is column 0.
    int visibleColumn = 0;
    while (visibleColumn < FModel->columnCount() && isColumnHidden(visibleColumn))
        ++visibleColumn;
    const QModelIndex index = FModel->index(row, std::min(visibleColumn, std::max(0, FModel->columnCount() - 1)));
    // FPositioning stops CurrentChanged from moving the query and from emitting CurrentRowShown.
    FPositioning = true;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FPositioning = false;
    scrollTo(index);
    viewport()->update();
}

void TListGrid::SetStatusColumns(const QString& statusField, const QString& idField)
{
    FRowStatus = [this, statusField, idField](int row) {
        // Both fields are read through Value on every paint; a missing or non-numeric value
        // converts to 0.
        return TRowStatus{Value(row, statusField).toInt(), Value(row, idField).toInt()};
    };
}

TListGrid::TRowStatus TListGrid::RowStatus(int row) const { return FRowStatus ? FRowStatus(row) : TRowStatus{}; }

void TListGrid::ApplyColumns()
{
    QHeaderView* header = horizontalHeader();
    for (int i = 0; i < FModel->columnCount(); ++i) {
        const TListGridModel::TColumn* column = FModel->ColumnOf(i);
        // Columns with no description are hidden; the others take their configured width.
        setColumnHidden(i, column == nullptr);
        if (column)
            setColumnWidth(i, column->width);
    }
    // The visible columns in the order given, whatever the statement's order.
    int visual = 0;
    for (const TListGridModel::TColumn& column : FModel->Columns()) {
        // With fields listed as Nome then ID and the source holding ID in column 0 and Nome in
        // column 1, Nome moves to visual 0 and ID to visual 1; absent fields take no slot.
        const int logical = FModel->ColumnIndex(column.field);
        if (logical < 0)
            continue;
        header->moveSection(header->visualIndex(logical), visual++);
    }
}

int TListGrid::RowCount() const { return FModel->rowCount(); }

int TListGrid::CurrentRowNumber() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

QVariant TListGrid::Value(int row, const QString& field) const
{
    const int column = FModel->ColumnIndex(field);
    if (row < 0 || column < 0 || row >= FModel->rowCount())
        return QVariant();
    // Reads the source's raw value, not the proxy's formatted text, so status and id columns still
    // convert with toInt when they have a formatter.
    return FModel->sourceModel()->index(row, column).data(Qt::DisplayRole);
}

void TListGrid::MakeCurrent(int row)
{
    while (row >= FModel->rowCount() && FModel->canFetchMore(QModelIndex()))
        FModel->fetchMore(QModelIndex());
    const int count = FModel->rowCount();
    // Clamping: row 10 in a 4-row list becomes 3, a negative row becomes 0, and an empty list
    // gives -1.
    row = count == 0 ? -1 : std::clamp(row, 0, count - 1);
    FPositioning = true;
    if (row < 0) {
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
    } else {
        int visibleColumn = 0;
        while (visibleColumn < FModel->columnCount() && isColumnHidden(visibleColumn))
            ++visibleColumn;
        const QModelIndex index = FModel->index(row, std::min(visibleColumn, std::max(0, FModel->columnCount() - 1)));
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    }
    FPositioning = false;
    // The query moves only when a row exists, after positioning has ended.
    if (FQuery && row >= 0)
        FQuery->MoveTo(row);
    viewport()->update();
    // Emitted even when the row was already current, so the window's current-row actions run
    // again.
    emit CurrentRowShown(row);
}

// Without an active query the grid starts at row 0.
void TListGrid::FollowQuery() { MakeCurrent(FQuery && FQuery->Active() ? FQuery->CurrentRow() : 0); }

void TListGrid::CurrentChanged(const QModelIndex& current)
{
    // An invalid index, as after clearing the selection, is ignored.
    if (FResetting || FPositioning || !current.isValid())
        return;
    if (FQuery)
        FQuery->MoveTo(current.row());
    viewport()->update();
    emit CurrentRowShown(current.row());
}

void TListGrid::keyPressEvent(QKeyEvent* event)
{
    // Auto-repeats are not recorded, so only the first press of a held key counts.
    if (!event->isAutoRepeat())
        FPressed.insert(event->key());
    QTableView::keyPressEvent(event);
}

void TListGrid::keyReleaseEvent(QKeyEvent* event)
{
    QTableView::keyReleaseEvent(event);
    // remove is true only for a press seen by the grid, so a release whose press went to another
    // widget emits nothing.
    if (!event->isAutoRepeat() && FPressed.remove(event->key()))
        emit KeyReleased(event->key());
}

void TListGrid::focusOutEvent(QFocusEvent* event)
{
    // Losing focus forgets pressed keys, so a key released after focus returns is not reported.
    FPressed.clear();
    QTableView::focusOutEvent(event);
}
