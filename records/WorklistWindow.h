// "Lista de trabalho": the day's procedures scheduled on this station by the hospital's worklist, with a search
// box; choosing one hands it to the launcher, which starts the examination.
#pragma once

#include "WorklistList.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QTableWidget;
class QToolButton;

class TfrmWorklist : public QDialog {
    Q_OBJECT

public:
    // start is called with the chosen procedure; the window closes when it returns true.
    TfrmWorklist(QList<TWorklistItem> items, std::function<bool(const TWorklistItem&)> start,
                 QWidget* parent = nullptr);

    const TWorklistList& List() const { return FList; }
    // Handlers of the window's controls, callable as the control would.
    void Edt_WorklistFilterChange();
    // "Iniciar exame" on the current row (a double click or Enter on a row too); nothing without a row.
    void Btn_WorklistStartClick();

private:
    void ShowRows();

    TWorklistList FList;
    std::function<bool(const TWorklistItem&)> FStart;
    QLineEdit* Edt_WorklistFilter = nullptr;
    QLabel* lbl_WorklistCount = nullptr;
    QTableWidget* tblWorklist = nullptr;
    QToolButton* Btn_WorklistStart = nullptr;
    QToolButton* Btn_WorklistClose = nullptr;
};

namespace WorklistWindow {

// Asks the worklist on a thread of its own while a progress box is up and the window keeps painting; the
// outcome as the query gives it.
WorklistQuery::TOutcome Fetch(QWidget* parent, const TWorklistSettings& worklist, QDate day);

} // namespace WorklistWindow
