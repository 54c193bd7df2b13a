// The doctor register: lists the active doctors, shows the chosen one in a record form, registers new ones,
// updates them, inactivates one and brings every inactive doctor back.
#pragma once

#include "RecordForm.h"
#include "Records.h"

#include <QWidget>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TBDPolycyte;
class TDataModule1;
class TShell;
class TListGrid;

class TfrmDoctorManager : public QWidget {
    Q_OBJECT

public:
    TfrmDoctorManager(TDataModule1& dataModule, TShell& shell, QWidget* parent = nullptr);
    ~TfrmDoctorManager() override;

    // The doctor last copied into the form: 0 before any was shown, -1 while a new one is entered.
    const TMedico& CurrentDoctor() const { return FCurrentDoctor; }

    // Lists the active doctors (by name, or by the given column ascending) and shows their count.
    void AtualizarListadeMedicos(const QString& sortKey);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* BuildHeader();
    QWidget* BuildForm();
    QWidget* BuildList();
    void ConnectEvents();

    void FormShow();
    void DbGridToRegEdit();
    void ShowRecordButtons(bool save, bool erase, bool restore, bool cancel);
    void EnableForm(bool enabled);

    void Dbg_Doc_ManagerCellClick();
    void Dbg_Doc_ManagerKeyUp(int key);
    void Spb_BDNewClick();
    void Spb_BDSaveClick();
    void Spb_BDEraseClick();
    void Spb_BDRestoreClick();
    void Spb_BDCancelClick();

    TDataModule1& FDataModule;
    TShell& FShell;
    std::unique_ptr<TBDPolycyte> FAccess;
    TMedico FCurrentDoctor;
    bool FShown = false;
    bool FClosed = false;

    QToolButton* Spb_BDNew = nullptr;
    QToolButton* Spb_BDSave = nullptr;
    QToolButton* Spb_BDErase = nullptr;
    QToolButton* Spb_BDCancel = nullptr;
    QToolButton* Spb_BDRestore = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QGroupBox* GPb_Doc_Registro = nullptr;
    QGroupBox* GPb_Doc_Contato = nullptr;
    QLineEdit* Edt_Doc_Name = nullptr;
    QPlainTextEdit* Mem_Doc_Observacoes = nullptr;
    QPushButton* btn_doc_MemoClear = nullptr;
    TRecordForm<TMedico> FForm;
    QLabel* lbl_Doc_Info_List = nullptr;
    TListGrid* Dbg_Doc_Manager = nullptr;
};
