// The examination browser ("Gerenciador de Exames"): the patients that have examinations, filtered by doctor,
// status, search text and date, the current patient's examinations with a summary of the current one, and
// the review of an examination in the examination window.
#pragma once

#include "ExaminationLists.h"
#include "Records.h"
#include "UfrmExame.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class TBDPolycyte;
class TClickLabel;
class TDataModule1;
class TListGrid;
class TShell;

class TfrmViewExmManager : public QWidget {
    Q_OBJECT

public:
    TfrmViewExmManager(TDataModule1& dataModule, TShell& shell, QWidget* parent = nullptr);
    ~TfrmViewExmManager() override;

    // While false, the filter controls do not refresh the list.
    bool ListRefreshEnabled() const { return FListRefreshEnabled; }
    // True with "Hoje" chosen: only patients examined today (while the filter is ON).
    bool TodayOnly() const { return FTodayOnly; }
    bool FilterOn() const { return FFilterOn; }
    const TExame& Exam() const { return FExam; }
    const TDoctorTable& Doctors() const { return FDoctors; }
    // The review windows this window opened that are still open.
    QList<TfrmExamination*> ExaminationWindows() const;

    // Rebuilds the patient list from the filter and the doctor; sortKey is a column or empty (name order),
    // keepPosition makes the same row number current again.
    void FiltraPacientes(const QString& sortKey, bool keepPosition);
    // Lists the current patient's examinations (by the selected doctor), newest first or by sortKey.
    void ListaExamesPaciente(const QString& sortKey);
    // Fills the summary memo from the current examination row (empties it without one).
    void MostraResumoExame();

    // Handlers of the window's controls, callable as the control would.
    void Edt_MVExm_PatientChange();
    void Edt_MVExm_HandbookChange();
    void Btn_MVExm_SelectClick();
    void Chk_MVExm_AtivoClick();
    void Chk_MVExm_InativoClick();
    void Rdb_MVExm_SempreClick();
    void Rdb_MVExm_HojeClick();
    void Btn_MVExm_AllPatientsClick();
    void Cbb_MVExm_DoctorChange();
    void lbl_Exm_FiltroClick();
    void Dbg_MVExm_PatientListTitleClick(const QString& field);
    void Dbg_MVExm_ExameListTitleClick(const QString& field);
    void Dbg_MVExm_PatientListKeyUp(int key);
    void Dbg_MVExm_ExameListKeyUp(int key);
    void Dbg_MVExm_ExameListDblClick();
    void Men_Pop_Pac_AtivoClick();
    void Men_Pop_Pac_InativoClick();
    // "Visualizar Exame": loads the current examination and opens it for review; nothing without one.
    void SpeedButton2Click();
    // "Evolução do endotélio": opens the follow-up of the current patient.
    void Btn_MVExm_EvolucaoClick();
    void SpeedButton1Click();
    // "Exportar lista": the examinations of every patient of the list (by the selected doctor) into a CSV or
    // JSON file the operator names; nothing without a list or when the operator cancels the file.
    void Btn_MVExm_ExportClick();
    // "Salvar DICOM" and "Enviar ao PACS" for the current examination row; nothing without one.
    void Btn_MVExm_SaveDicomClick();
    void Btn_MVExm_SendPacsClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* BuildHeader();
    QWidget* BuildPatients();
    QWidget* BuildFilterPanel();
    QWidget* BuildExaminations();
    void ConnectEvents();
    void FormShow();
    void PatientRowShown(int row);
    void SetStatusOfCurrentRow(int status);
    void SearchBoxChanged(QLineEdit* other);
    std::int32_t CurrentExaminationId() const;

    TDataModule1& FDataModule;
    TShell& FShell;
    std::unique_ptr<TBDPolycyte> FAccess;
    TDoctorTable FDoctors;
    TExame FExam;
    QList<QPointer<TfrmExamination>> FExaminations;
    bool FListRefreshEnabled = false;
    bool FTodayOnly = false;
    bool FFilterOn = false;
    bool FSearchByCpf = false;
    bool FShown = false;
    bool FClosed = false;

    QComboBox* Cbb_MVExm_Doctor = nullptr;
    QLabel* Lbl_MVExm_CRM = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    TClickLabel* lbl_Exm_Filtro = nullptr;
    QWidget* Pnl_MVExm_1 = nullptr;
    QPushButton* Btn_MVExm_Select = nullptr;
    QLineEdit* Edt_MVExm_Handbook = nullptr;
    QLineEdit* Edt_MVExm_Patient = nullptr;
    QCheckBox* Chk_MVExm_Ativo = nullptr;
    QCheckBox* Chk_MVExm_Inativo = nullptr;
    QRadioButton* Rdb_MVExm_Sempre = nullptr;
    QRadioButton* Rdb_MVExm_Hoje = nullptr;
    QPushButton* Btn_MVExm_AllPatients = nullptr;
    QLabel* Lbl_MVExm_PatientTotal = nullptr;
    TListGrid* Dbg_MVExm_PatientList = nullptr;
    QLabel* Lbl_MVExm_PatName = nullptr;
    QLabel* Lbl_MVExm_ExameList = nullptr;
    TListGrid* Dbg_MVExm_ExameList = nullptr;
    QPlainTextEdit* Mem_MVExm_Resume = nullptr;
    QToolButton* Btn_MVExm_Visualizar = nullptr;
    QAction* Men_Pop_Pac_Ativo = nullptr;
    QAction* Men_Pop_Pac_Inativo = nullptr;
    QAction* Men_Pop_Exm_Visualizar = nullptr;
    QToolButton* Btn_MVExm_Evolucao = nullptr;
    QAction* Men_Pop_Exm_Evolucao = nullptr;
    QToolButton* Btn_MVExm_Export = nullptr;
    QToolButton* Btn_MVExm_SaveDicom = nullptr;
    QToolButton* Btn_MVExm_SendPacs = nullptr;
};
