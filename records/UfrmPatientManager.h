// The patient register: lists the patients, shows the current one in a record form, registers new ones,
// updates them and switches them between active and inactive.
#pragma once

#include "RecordForm.h"
#include "Records.h"

#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolButton;
class TBDPolycyte;
class TClickLabel;
class TDataModule1;
class TShell;
class TListGrid;
class TMaskEdit;

class TfrmPatientManager : public QWidget {
    Q_OBJECT

public:
    TfrmPatientManager(TDataModule1& dataModule, TShell& shell, QWidget* parent = nullptr);
    ~TfrmPatientManager() override;

    // Gives "Novo Exame" the function that opens the new-examination launcher; until then it is disabled.
    static void SetExaminationLauncher(std::function<void()> opener);

    // The patient last copied into the form (ID -1 while a new one is entered).
    const TPaciente& CurrentPatient() const { return FCurrentPatient; }
    // True from "Iniciar novo cadastro" until the record is saved, the insertion cancelled or a row clicked.
    bool NewRecordMode() const { return FNewRecordMode; }
    // While false, the filter controls do not refresh the list.
    bool ListRefreshEnabled() const { return FListRefreshEnabled; }
    // True while the filter panel is shown and its controls decide the list ("Pacientes [Filtro=ON]").
    bool FilterOn() const { return FFilterOn; }
    // Switches the filter, shows it in its label and panel, and rebuilds the list.
    void SetFilterOn(bool on);
    // True while the search box looks for a CPF instead of a handbook number.
    bool SearchByCpf() const { return FSearchByCpf; }

    // Rebuilds the list from the filter; sortKey is a field name, optionally signed ("-" ascending, "+"
    // descending), or empty for name order. keepPosition makes the same row number current again.
    void AtualizaListaPaciente(const QString& sortKey, bool keepPosition);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildWindow();
    QWidget* BuildHeader();
    QWidget* BuildForm();
    QWidget* BuildList();
    QWidget* BuildFilterPanel();
    void ConnectEvents();

    void FormShow();
    void DbGridToRegEdit();
    void LimpaCampos();
    void FormToRecord();
    void ShowRecordButtons(bool save, bool erase, bool restore, bool cancel);
    void EnableForm(bool enabled);

    void DbgPatientManagerCurrentRow(int row);
    void DbgPatientManagerCellClick();
    void DbgPatientManagerDblClick();
    void DbgPatientManagerTitleClick(const QString& field);
    void DbgPatientManagerKeyUp(int key);
    void spb_bdNewClick();
    void spb_bdSaveClick();
    void spb_bdEraseClick();
    void spb_bdRestoreClick();
    void spb_bdCancelClick();
    void SpeedButton2Click();
    void tmr_ClearTimer();
    void Edt_PAC_FNomeChange();
    void Edt_PAC_HandBookChange();
    void Btn_Pac_SelectClick();
    void Btn_Pac_TodosClick();
    void lbl_PAC_FiltroClick();
    void SetStatusOfCurrentRow(int status);

    TDataModule1& FDataModule;
    TShell& FShell;
    std::unique_ptr<TBDPolycyte> FAccess;
    TPaciente FCurrentPatient;
    bool FNewRecordMode = false;
    bool FListRefreshEnabled = false;
    bool FFilterOn = false;
    bool FSearchByCpf = false;
    bool FShown = false;
    bool FClosed = false;
    // Set while a failed save reopens the list, so the typed data stays in the form.
    bool FHoldForm = false;

    QToolButton* spb_bdNew = nullptr;
    QToolButton* spb_bdSave = nullptr;
    QToolButton* spb_bdErase = nullptr;
    QToolButton* spb_bdRestore = nullptr;
    QToolButton* spb_bdCancel = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;

    QGroupBox* GPb_PAC_Registro = nullptr;
    QGroupBox* GPb_PAC_Contato = nullptr;
    TMaskEdit* Mke_Pac_Prontuario = nullptr;
    QLineEdit* Edt_PAC_Nome = nullptr;
    QComboBox* Cbb_PAC_Sexo = nullptr;
    QPlainTextEdit* Mem_PAC_Observacao = nullptr;
    QPushButton* btn_PAC_Obs_Clear = nullptr;
    TRecordForm<TPaciente> FForm;

    TClickLabel* lbl_PAC_Filtro = nullptr;
    QLabel* lbl_PAC_Info_List = nullptr;
    QGroupBox* GPb_PAC_Filtros = nullptr;
    QPushButton* Btn_Pac_Select = nullptr;
    QLineEdit* Edt_PAC_HandBook = nullptr;
    QLineEdit* Edt_PAC_FNome = nullptr;
    QCheckBox* Chk_PAC_Ativo = nullptr;
    QCheckBox* Chk_PAC_Inativo = nullptr;
    QCheckBox* Chk_PAC_Masculino = nullptr;
    QCheckBox* Chk_PAC_Feminino = nullptr;
    QPushButton* Btn_Pac_Todos = nullptr;
    TListGrid* DbgPatientManager = nullptr;
    QAction* mnuTornarAtivo = nullptr;
    QAction* mnuTornarInativo = nullptr;
    QTimer* tmr_Clear = nullptr;
};
