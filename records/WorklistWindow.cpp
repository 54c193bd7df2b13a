/*
 * Builds the worklist dialog around a TWorklistList. Typing in the search box refilters the list
 * and rebuilds the table. Starting reads the table's current row, which indexes the list's shown
 * rows, and hands that item to the start callback. Fetch runs the worklist query off the GUI
 * thread and spins a local event loop until the worker reports that it is done.
 */
#include "WorklistWindow.h"

#include "ErrorReport.h"
#include "RecordWindowParts.h"
#include "WindowLook.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <thread>

using namespace RecordWindowParts;

TfrmWorklist::TfrmWorklist(QList<TWorklistItem> items, std::function<bool(const TWorklistItem&)> start, QWidget* parent)
    : QDialog(parent), FList(std::move(items)), FStart(std::move(start))
{
    setObjectName(QStringLiteral("frmWorklist"));
    setWindowTitle(QStringLiteral("Lista de trabalho"));
    ApplyWindowLook(this);
    resize(900, 500);
    Edt_WorklistFilter = Edit("Edt_WorklistFilter");
    lbl_WorklistCount = new QLabel;
    lbl_WorklistCount->setObjectName(QStringLiteral("lbl_WorklistCount"));
    // The column count comes from Headers, so the table stays aligned with the texts RowTexts
    // gives.
    tblWorklist = new QTableWidget(0, static_cast<int>(TWorklistList::Headers().size()));
    tblWorklist->setObjectName(QStringLiteral("tblWorklist"));
    tblWorklist->setHorizontalHeaderLabels(TWorklistList::Headers());
    tblWorklist->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblWorklist->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblWorklist->setSelectionMode(QAbstractItemView::SingleSelection);
    tblWorklist->verticalHeader()->hide();
    tblWorklist->horizontalHeader()->setStretchLastSection(true);
    Btn_WorklistStart = HeaderButton("Btn_WorklistStart", QStringLiteral("Iniciar exame"),
                                     QStringLiteral("Cadastra o paciente, se preciso, e inicia o exame do pedido"));
    Btn_WorklistClose = HeaderButton("Btn_WorklistClose", QStringLiteral("Fechar"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Digite o nome, o prontuário ou o número de acesso para buscar:")));
    layout->addWidget(Edt_WorklistFilter);
    layout->addWidget(lbl_WorklistCount);
    layout->addWidget(tblWorklist, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Btn_WorklistStart);
    buttons->addWidget(Btn_WorklistClose);
    layout->addLayout(buttons);

    // The list refilters on every keystroke. A double click and the button share one handler.
    connect(Edt_WorklistFilter, &QLineEdit::textChanged, this, Guarded([this] { Edt_WorklistFilterChange(); }));
    connect(tblWorklist, &QTableWidget::cellDoubleClicked, this, Guarded([this] { Btn_WorklistStartClick(); }));
    connect(Btn_WorklistStart, &QToolButton::clicked, this, Guarded([this] { Btn_WorklistStartClick(); }));
    connect(Btn_WorklistClose, &QToolButton::clicked, this, &QDialog::close);
    ShowRows();
}

void TfrmWorklist::ShowRows()
{
    // Rows are rebuilt whole each time. setRowCount sizes the table to the shown rows and every
    // cell gets a new item, so table row n is always FList.Row(n).
    tblWorklist->setRowCount(FList.RowCount());
    for (int row = 0; row < FList.RowCount(); ++row) {
        const QStringList texts = TWorklistList::RowTexts(FList.Row(row));
        for (int column = 0; column < texts.size(); ++column)
            tblWorklist->setItem(row, column, new QTableWidgetItem(texts[column]));
    }
    tblWorklist->resizeColumnsToContents();
    // Selecting the first row also makes it current, so Start acts on it without a click.
    if (FList.RowCount() > 0)
        tblWorklist->selectRow(0);
    const int all = static_cast<int>(FList.Items().size());
    // For example, 10 items with 3 left by the search read "3 de 10 exame(s)...". The count of all
    // items, not of shown ones, picks the empty text.
    lbl_WorklistCount->setText(
        all == 0 ? QStringLiteral("Nenhum exame agendado para hoje")
                 : QStringLiteral("%1 de %2 exame(s) agendado(s) para hoje").arg(FList.RowCount()).arg(all));
    // Start is off whenever the search leaves no row.
    Btn_WorklistStart->setEnabled(FList.RowCount() > 0);
}

void TfrmWorklist::Edt_WorklistFilterChange()
{
    FList.Filter(Edt_WorklistFilter->text());
    ShowRows();
}

void TfrmWorklist::Btn_WorklistStartClick()
{
    const int row = tblWorklist->currentRow();
    // currentRow is -1 when no row is current, and the upper bound keeps Row from indexing past
    // the shown rows.
    if (row < 0 || row >= FList.RowCount())
        return;
    // A false return, or no callback, leaves the window open so another procedure can be chosen.
    if (FStart && FStart(FList.Row(row)))
        close();
}

namespace WorklistWindow {

WorklistQuery::TOutcome Fetch(QWidget* parent, const TWorklistSettings& worklist, QDate day)
{
    // Minimum and maximum of 0 make a busy indicator. The empty cancel text gives no cancel
    // button, so the box stays up until the query returns.
    QProgressDialog progress(QStringLiteral("Consultando a lista de trabalho %1 (%2:%3)...")
                                 .arg(worklist.calledAE, worklist.host)
                                 .arg(worklist.port),
                             QString(), 0, 0, parent);
    progress.setObjectName(QStringLiteral("dlgWorklistProgress"));
    progress.setWindowTitle(QStringLiteral("Lista de trabalho"));
    progress.setWindowModality(Qt::WindowModal);
    // A zero minimum duration shows the box at once instead of after the default delay.
    progress.setMinimumDuration(0);
    progress.show();
    // The worklist may take up to its timeout to answer: the query runs on a thread of its own while the
    // windows keep painting.
    WorklistQuery::TOutcome outcome;
    QEventLoop loop;
    // outcome is written only by the worker and read only after join.
    std::thread worker([&] {
        outcome = WorklistQuery::Query(worklist, day);
        // The queued quit waits in the loop's event queue. If the worker ends before exec starts,
        // exec still finds the quit and returns.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The loop quits right after the worker's last statement, so join waits only for the thread to
    // finish.
    worker.join();
    progress.close();
    return outcome;
}

} // namespace WorklistWindow
