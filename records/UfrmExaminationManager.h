// The new-examination launcher ("Controle de Exames"): the operator picks the responsible doctor and a patient
// and starts an examination, or a procedure of the hospital's worklist, or opens one of the patient's stored
// examinations for review.
#pragma once

#include "ExaminationLists.h"
#include "Records.h"
#include "UfrmExame.h"
#include "WorklistQuery.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class TBDPolycyte;
class TDataModule1;
class TListGrid;
class TShell;
class TfrmWorklist;

class TfrmExaminationManager : public QWidget {
    Q_OBJECT

public:
    TfrmExaminationManager(TDataModule1& dataModule, TShell& shell, QWidget* parent = nullptr);
    ~TfrmExaminationManager() override;

    // The doctor chosen in the selector (0: none) and the patient of the current row (0: empty list).
    std::int32_t SelectedDoctorID() const { return FSelectedDoctorID; }
    std::int32_t SelectedPatientID() const { return FSelectedPatientID; }
    // The examination last loaded for review.
    const TExame& Exam() const { return FExam; }
    const TDoctorTable& Doctors() const { return FDoctors; }
    // The examination window opened last, while it is open.
    TfrmExamination* ExaminationWindow() const { return FExamination; }
    // The worklist window opened last, while it is open.
    TfrmWorklist* WorklistWindow() const;

    // Rebuilds the patient list on the same row number and shows its count, CRM and current patient.
    void AtualizaPacientes();
    // Shows the current patient's examinations, notes and name.
    void AtualizaExames();

    // Handlers of the window's controls, callable as the control would.
    void Cbb_Exm_SelDocChange();
    void Edt_ExmPatFilterChange();
    void dbgPatientsCellClick();
    void dbgPatientsDblClick();
    void dbgPatientsKeyUp(int key);
    void dbgPatientsTitleClick(const QString& field);
    void dbgExaminationsCellClick();
    void dbgExaminationsDblClick();
    void dbgExaminationsKeyDown(int key);
    // "Novo Exame": checks, in order, an open examination window, the doctor and the patient, then opens the
    // examination window for a new examination.
    void spb_doc_StartExaminationClick();
    // "Lista de trabalho": with the checks of "Novo Exame" but the patient's, asks the worklist of [WORKLIST] for
    // today's procedures on a worker thread and lists them in the worklist window; a worklist not configured,
    // down, slow or refusing is told and nothing opens.
    void Btn_Exm_WorklistClick();
    // A procedure chosen in the worklist window: its patient matched or registered, then a new examination of
    // that patient with the chosen doctor, carrying the order (accession number, requested procedure, study).
    // False, after saying why, when nothing was opened.
    bool StartFromWorklist(const TWorklistItem& item);
    // "Visualizar Exame": loads the current examination and opens it for review (only while enabled).
    void SpeedButton2Click();
    void Btn_Exm_ViewClick() { SpeedButton2Click(); }
    // "Evolução do endotélio": opens the follow-up of the current patient.
    void Btn_Exm_FollowUpClick();
    // "Cadastro de pacientes": opens the patient register and closes this window.
    void SpeedButton1Click();
    void SpbSairClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildHeader();
    QWidget* BuildBody();
    void ConnectEvents();
    void FormShow();
    void PatientRowShown(int row);

    TDataModule1& FDataModule;
    TShell& FShell;
    std::unique_ptr<TBDPolycyte> FAccess;
    TDoctorTable FDoctors;
    std::int32_t FSelectedDoctorID = 0;
    std::int32_t FSelectedPatientID = 0;
    TExame FExam;
    QPointer<TfrmExamination> FExamination;
    QPointer<TfrmWorklist> FWorklist;
    bool FShown = false;

    QComboBox* Cbb_Exm_SelDoc = nullptr;
    QLabel* Lbl_CRM = nullptr;
    QToolButton* SpbSair = nullptr;
    QLineEdit* Edt_ExmPatFilter = nullptr;
    QLabel* lbl_exm_listpat = nullptr;
    TListGrid* dbgPatients = nullptr;
    QLabel* Lbl_PAC_Nome = nullptr;
    QPlainTextEdit* Mem_PAC_Observacoes = nullptr;
    QLabel* lbl_ExmListExm = nullptr;
    TListGrid* dbgExaminations = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* spb_doc_StartExamination = nullptr;
    QToolButton* Btn_Exm_View = nullptr;
    QToolButton* Btn_Exm_FollowUp = nullptr;
    QToolButton* Btn_Exm_Worklist = nullptr;
};
