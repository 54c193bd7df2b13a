// The audit window ("Auditoria"), for administrators: the audit trail newest first (date and time, user,
// workstation, action, table, record, patient, detail) filtered by period, user, action and patient, and the check
// of the trail's integrity ("Verificar integridade"). What it lists and says comes from AuditListing.
#pragma once

#include "AuditListing.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QToolButton;
class TDataModule1;
class TShell;

class TfrmAuditoria : public QWidget {
    Q_OBJECT

public:
    TfrmAuditoria(TDataModule1& dataModule, TShell& shell, QWidget* parent = nullptr);
    ~TfrmAuditoria() override;

    static inline const QString kName = QStringLiteral("frmAuditoria");

    // Opens the window maximised in the workstation and returns it, when the session's role may administer;
    // otherwise shows the refusal and returns null.
    static TfrmAuditoria* Open(TShell& shell, TDataModule1& dataModule);

    // The filter as the controls set it.
    TAuditFilter Filter() const;
    // The listing shown.
    const TAuditListing& Listing() const { return FListing; }

    // Handlers of the window's controls, callable as the control would.
    // "Filtrar" (and Enter in a filter box): lists the rows of the filter again, newest first, and says above the
    // list what a glance at the end of the trail shows wrong (AuditListing::Alert).
    void btnFiltrarClick();
    // "Verificar integridade": checks the whole trail and says what it found.
    void btnVerificarClick();
    void btnFecharClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* BuildFilters();
    void ShowListing();

    TDataModule1& FDataModule;
    TShell& FShell;
    TAuditListing FListing;
    bool FShown = false;
    bool FClosed = false;

    QCheckBox* chkPeriodo = nullptr;
    QDateEdit* dtpDe = nullptr;
    QDateEdit* dtpAte = nullptr;
    QLineEdit* edtUsuario = nullptr;
    QComboBox* cbbAcao = nullptr;
    QLineEdit* edtPaciente = nullptr;
    QPushButton* btnFiltrar = nullptr;
    QPushButton* btnVerificar = nullptr;
    QToolButton* btnFechar = nullptr;
    QLabel* lblTotal = nullptr;
    QLabel* lblAlerta = nullptr; // what is wrong at the end of the trail; hidden when nothing
    QTableView* dbgAuditoria = nullptr;
    QStandardItemModel* FModel = nullptr;
};
