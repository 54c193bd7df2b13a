// TfrmExamination: the window in which one eye of one patient is examined, from the live cameras to the
// saved results, or a stored examination is reviewed. It owns the session, the cameras, the instrument link
// and one widget per page, and keeps the design's handler names as thin methods over the examination logic.
#pragma once

#include "CameraAdjustments.h"
#include "ExamSession.h"
#include "ExamSignatures.h"
#include "ExamWorkflow.h"
#include "Records.h"
#include "Shell.h"

#include <QWidget>
#include <memory>

class QAbstractButton;
class QKeyEvent;
class TCaptureController;
class TCapturePage;
class TCapturedFramesPage;
class TFrameScorer;
class TDataModule1;
class TEditingPage;
class TExamAnalysis;
class TExamHeader;
class TExamPageControl;
struct TReportContent;
class TResultsPage;
class TSerial;
class TShell;
class TVGrabber_Espec_C;
class TVGrabber_Espec_L;
class IMainGrabber;

class TfrmReport;
struct TRecoveredExam;

// The object name of a window reviewing a stored examination (a new examination's is kExaminationWindowName).
inline const QString kReviewWindowName = QStringLiteral("frmExaminationReview");

class TfrmExamination : public QWidget, public IKeepsUnsavedWork {
    Q_OBJECT
public:
    // The inputs in the order the launcher and the browser give them: doctor id, name and CRM, patient id,
    // the auxiliary camera's two mirror flags and the main camera's, the review id (0 for a new examination)
    // and the stored record (review mode only). Nothing starts before the window is shown.
    TfrmExamination(TShell& shell, TDataModule1& dataModule, std::int32_t doctorId, const QString& doctorName,
                    const QString& doctorCRM, std::int32_t patientId, bool auxMirrorLeftRight, bool auxMirrorTopBottom,
                    bool mainMirrorLeftRight, std::int32_t reviewId, const TExame& exam = TExame(),
                    QWidget* parent = nullptr);
    ~TfrmExamination() override;

    TExamSession& Session() { return FSession; }
    const TWorkflowState& Workflow() const { return FWorkflow; }
    // The capture logic; null before a new examination has started.
    TCaptureController* Capture() const { return FCapture.get(); }
    TSerial* Link() const { return FLink.get(); }
    TVGrabber_Espec_C* MainGrabber() const { return FMainGrabber.get(); }
    TVGrabber_Espec_L* AuxGrabber() const { return FAuxGrabber.get(); }
    // The analysis steps of the pages "Imagens capturadas" and "Edição" over the session's frames.
    TExamAnalysis& Analysis() { return *FAnalysis; }
    // True once start-up has run after the first show (whatever its outcome).
    bool Started() const { return FStarted; }

    // Handlers of the design, each delegating to the examination logic.
    void spbCaptureClick();
    void spbAutoCaptureClick();
    void spbUndoClick();
    void tmrDelayTimer();
    void tmrBtnJoystickTimer();
    void LinkReceive();
    void StopSequential();
    void ResetCapture();
    void SelectEye(std::uint8_t eye);
    void spbODClick();
    void spbOSClick();
    void DoFixationClick(QAbstractButton* sender);
    void spbFixationClick();
    void spbOKFixationClick();
    void spbCameraSettingsClick();
    void trbBrightnessChange();
    void trbContrastChange();
    void trbGainChange();
    void chkAutoGainClick();
    void spbOkCamSettingsClick();
    void btnAvanc1Click();
    void btnAvanc2Click();
    void btnAvanc3Click();
    void spbOutroOlhoClick();
    void SpbSairClick();
    void pgExaminationChange(int page);
    void btn_Exm_2Click();
    void btn_Exm_3Click();
    void btn_Exm_4Click();
    void btnSaveImgClick();
    void spbLoadImgClick();
    // "Gerar relatório": averages the frames in use and fills the results page.
    void spbGenerateReportClick();
    // "Salvar": stores the examination with its report frame's pictures and commits.
    void spb_Save_ExameClick();
    // "Imprimir": the report of the saved examination in the print preview.
    void spbPrintPreviewClick();
    // "Salvar PDF": the same report as a PDF file in a folder the operator picks.
    void spbSavePDFClick();
    // "Salvar DICOM": the saved or reviewed examination's report as a DICOM object in a file the operator names.
    void spbSaveDicomClick();
    // "Enviar ao PACS": the same object sent to the hospital's archive of the settings.
    void spbSendPacsClick();
    // "Assinar laudo" and "Adendo" on the stored examination shown; the page shows the signature afterwards.
    void spbSignReportClick();
    void spbAddendumClick();
    // Shows who signed the record and its addenda (RefreshResultsState enables "Assinar laudo" and "Adendo").
    void ShowSignatureState();
    // Reads the shown record's signature and addenda back after they were added on their own connection, and
    // checks its seal again.
    void ReloadSignature();
    // Checks the seal of the shown stored record against what the database and the picture files hold now (a
    // broken one is recorded in the audit trail); ShowSignatureState shows the outcome.
    void CheckSeal();
    // The seal of the shown record as last checked.
    const TSealCheck& Seal() const { return FSeal; }
    // The report of the last print, while one was made.
    TfrmReport* Report() const { return FReport.get(); }
    // The keyboard table; true when the key was one of the active page's keys.
    bool FormKeyDown(int key);

    // Review mode: fills the results page, texts, eye, fixation and age from the stored record and loads its two
    // pictures; whatever cannot be shown (a missing picture file, an unknown age) is said after the rest.
    void ShowStoredExamination();
    // The window's fixation as the header and the report show it ("8h (N)", "0h").
    QString FixationText() const;
    // The birth-date field left: a text that is not a plausible birth date is refused with a message and the
    // field keeps the focus.
    void edtDateOfBirthExit();
    // The birth date as the header shows it (dd/mm/yyyy, from the patient's record).
    QString BirthDateText() const;
    // True while a new examination holds captured frames, results or texts that are not stored.
    bool HasUnsavedWork() const override;
    // Why an examination not saved could not be kept below the data root now; empty when it could.
    QString KeepRefusal() const override;
    // Keeps an examination not saved below the data root, where this user's next start offers it back; true when
    // there was nothing to keep or it was kept. A failure is shown in a dialog.
    bool KeepForNextStart() override;
    // Puts an examination kept when the program was ended into this new examination's window: its frames,
    // their analyses and choices, and its texts, on "Imagens capturadas". The kept folder goes once the
    // examination is saved or discarded.
    void RestoreRecovered(const TRecoveredExam& recovered);

signals:
    // The window has shut down; the launcher refreshes its lists (AtualizaPacientes).
    void ExaminationClosed();
    // Start-up has run after the first show and the window is still open.
    void StartedUp();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPages();
    void Wire();
    void StartUp();
    void StartNewExamination();
    void StartReview();
    void ShowPatientHeader();
    void ShutDown();
    void EyeButtonClick(std::uint8_t clicked);
    void ShowEyeButtons();
    void ApplyWorkflow(const TWorkflowState& state);
    void ClearCapturePictures();
    void FrameStored(int count);
    void ApplyAdjustment(QObject* slider, int value, bool automatic);
    // Shows the session's record on the results page: the one "Salvar" would store, or the one stored.
    void ShowSessionRecord();
    // True when the stored examination may leave as a report: it is stored, its results are current, and texts
    // changed since the save were saved first (the operator is asked); otherwise says why.
    bool StoredReportReady();
    // The out-of-date notice, the commands that depend on the results, the texts and the user's role
    // (ResultsCommands), and which texts may be typed.
    void RefreshResultsState();
    // "Salvar" on a review: the responsible doctor's diagnosis and observations stored in place of the old ones.
    void ReviseStoredExamination();
    // The session's fixation in the header and on the page "Captura", written as everywhere else ("0h", "2h (N)").
    void ShowFixation();
    // The examination and patient a report is of, as the audit trail names them.
    struct TReportOf {
        std::int32_t exam = 0;
        std::int32_t patient = 0;
    };
    // Writes the report as a PDF in a folder the operator picks, recorded in the audit trail first: the preview's
    // own content (of that examination) when the preview asks, else the report of the examination as it is now.
    void SaveReportPdf(const TReportContent* previewed, TReportOf of);
    QString SupportPhone() const;

    TShell& FShell;
    TDataModule1& FDataModule;
    TExamSession FSession;
    TSealCheck FSeal;
    TWorkflowState FWorkflow;
    std::unique_ptr<TVGrabber_Espec_C> FMainGrabber;
    std::unique_ptr<TVGrabber_Espec_L> FAuxGrabber;
    std::unique_ptr<IMainGrabber> FMainGrabberAdapter;
    std::unique_ptr<TSerial> FLink;
    bool FLinkOpen = false;
    std::unique_ptr<TCaptureController> FCapture;
    TAdjustmentPanel FAdjustments;
    std::unique_ptr<TExamAnalysis> FAnalysis;
    std::unique_ptr<TFrameScorer> FScorer; // the focus figures of the captured frames, on a thread of their own
    bool FStartRequested = false;
    bool FStarted = false;
    bool FShutDown = false;
    bool FCheckingBirthDate = false;
    QString FRecoveryFolder; // the kept examination this one was reopened from, or was last kept in
    bool FKept = false;      // kept for the next start since the program began to end

    TExamHeader* FHeader = nullptr;
    TExamPageControl* pgExamination = nullptr;
    TCapturePage* FCapturePage = nullptr;
    TCapturedFramesPage* FFramesPage = nullptr;
    TEditingPage* FEditingPage = nullptr;
    TResultsPage* FResultsPage = nullptr;
    std::unique_ptr<TfrmReport> FReport;
};
