#include "UfrmExame.h"

#include "ActionAudit.h"
#include "ArchiveCommands.h"
#include "CaptureController.h"
#include "CapturePage.h"
#include "CapturedFramesPage.h"
#include "DataRoot.h"
#include "Dialogs.h"
#include "EditingPage.h"
#include "ErrorReport.h"
#include "ExamAnalysis.h"
#include "ExamHeader.h"
#include "ExamLink.h"
#include "ExamRecovery.h"
#include "ExamSaving.h"
#include "ExamSeal.h"
#include "ExamTabBar.h"
#include "FixationRules.h"
#include "FrameScorer.h"
#include "ImageStore.h"
#include "MeasurementGuard.h"
#include "NumberFormat.h"
#include "PatientAge.h"
#include "PatientHeader.h"
#include "PdfFolder.h"
#include "PolycyteError.h"
#include "ProgramFolder.h"
#include "RegionSelection.h"
#include "ReportArchive.h"
#include "ReportContent.h"
#include "ReportPainter.h"
#include "ResultsCommands.h"
#include "ResultsPage.h"
#include "Shell.h"
#include "SignatureCommands.h"
#include "UBCom.h"
#include "UBIniSettings.h"
#include "UBVideoGrabber_Espec_C.h"
#include "UBVideoGrabber_Espec_L.h"
#include "UDExamination.h"
#include "UDataBasePolycyte.h"
#include "UfrmDataModule.h"
#include "UfrmReport.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kAskCaption = QStringLiteral("Aviso");
const QString kInformationCaption = QStringLiteral("Polycyte");
const QString kErrorCaption = QStringLiteral("ERRO");
const QString kReportFailure = QStringLiteral(
    "Não foi possível gerar o relatório de impressão. Entre em contato com o suporte técnico pelo telefone ");
const QColor kTemporalColour = Qt::blue;
const QColor kNasalColour = Qt::red;

TExamInputs Inputs(std::int32_t doctorId, const QString& doctorName, const QString& doctorCRM, std::int32_t patientId,
                   bool auxMirrorLeftRight, bool auxMirrorTopBottom, bool mainMirrorLeftRight, std::int32_t reviewId,
                   const TExame& exam)
{
    TExamInputs inputs;
    inputs.DoctorId = doctorId;
    inputs.DoctorName = doctorName;
    inputs.DoctorCRM = doctorCRM;
    inputs.PatientId = patientId;
    inputs.AuxMirrorLeftRight = auxMirrorLeftRight;
    inputs.AuxMirrorTopBottom = auxMirrorTopBottom;
    inputs.MainMirrorLeftRight = mainMirrorLeftRight;
    inputs.ReviewId = reviewId;
    inputs.Exam = exam;
    return inputs;
}

// "Novo exame", or for a stored examination reopened for reading "Rever exame".
QString WindowTitle(bool review) { return review ? QStringLiteral("Rever exame") : QStringLiteral("Novo exame"); }

void ShowFixationLabel(QLabel* label, const QString& text, const QColor& colour)
{
    label->setText(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

void SetUpSlider(QSlider* slider, const TSliderSetup& setup)
{
    const QSignalBlocker blocker(slider);
    slider->setEnabled(setup.Enabled);
    if (setup.Offered) {
        slider->setRange(setup.Min, setup.Max);
        slider->setSingleStep(setup.Step);
        slider->setPageStep(setup.Step);
    }
    if (setup.Position)
        slider->setValue(*setup.Position);
}

} // namespace

TfrmExamination::TfrmExamination(TShell& shell, TDataModule1& dataModule, std::int32_t doctorId,
                                 const QString& doctorName, const QString& doctorCRM, std::int32_t patientId,
                                 bool auxMirrorLeftRight, bool auxMirrorTopBottom, bool mainMirrorLeftRight,
                                 std::int32_t reviewId, const TExame& exam, QWidget* parent)
    : QWidget(parent), FShell(shell), FDataModule(dataModule),
      FSession(Inputs(doctorId, doctorName, doctorCRM, patientId, auxMirrorLeftRight, auxMirrorTopBottom,
                      mainMirrorLeftRight, reviewId, exam)),
      FWorkflow(ExamWorkflow::Initial(reviewId != 0)), FAnalysis(std::make_unique<TExamAnalysis>(FSession))
{
    // Only a new examination holds the instrument: a review carries another name, so it blocks neither "Novo Exame"
    // nor the launcher's closing.
    setObjectName(reviewId == 0 ? kExaminationWindowName : kReviewWindowName);
    setWindowTitle(WindowTitle(reviewId != 0));
    BuildPages();
    Wire();
    ShowFixation();
    ApplyWorkflow(FWorkflow);
    // The form sees keys before its controls.
    qApp->installEventFilter(this);
}

TfrmExamination::~TfrmExamination()
{
    // Nothing may reach the window once its destruction starts: ~QWidget goes on to close it and take the
    // focus from its fields, whose signals (and the keys the window filters) would call into a window whose
    // own part is already gone.
    qApp->removeEventFilter(this);
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
    ShutDown();
    FReport.reset();
}

void TfrmExamination::BuildPages()
{
    FHeader = new TExamHeader(this);
    pgExamination = new TExamPageControl(this);
    pgExamination->setObjectName(QStringLiteral("pgExamination"));
    FCapturePage = new TCapturePage(pgExamination);
    FFramesPage = new TCapturedFramesPage(pgExamination);
    FEditingPage = new TEditingPage(pgExamination);
    FResultsPage = new TResultsPage(pgExamination);
    FFramesPage->Attach(FSession, *FAnalysis);
    FScorer = std::make_unique<TFrameScorer>(2 * kPresetHalfWidth, 2 * kPresetHalfHeight);
    FFramesPage->AttachScorer(*FScorer);
    FEditingPage->Attach(FSession, *FAnalysis);
    pgExamination->addTab(FCapturePage, QStringLiteral("Captura"));
    pgExamination->addTab(FFramesPage, QStringLiteral("Imagens capturadas"));
    pgExamination->addTab(FEditingPage, QStringLiteral("Edição"));
    pgExamination->addTab(FResultsPage, QStringLiteral("Resultados"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FHeader);
    layout->addWidget(pgExamination, 1);
}

void TfrmExamination::Wire()
{
    TCapturePage* c = FCapturePage;
    connect(c->spbCapture, &QToolButton::clicked, this, &TfrmExamination::spbCaptureClick);
    connect(c->spbAutoCapture, &QToolButton::clicked, this, &TfrmExamination::spbAutoCaptureClick);
    connect(c->spbUndo, &QToolButton::clicked, this, &TfrmExamination::spbUndoClick);
    connect(c->spbOD, &QToolButton::clicked, this, &TfrmExamination::spbODClick);
    connect(c->spbOS, &QToolButton::clicked, this, &TfrmExamination::spbOSClick);
    connect(c->spbFixation, &QToolButton::clicked, this, &TfrmExamination::spbFixationClick);
    connect(c->spbOKFixation, &QToolButton::clicked, this, &TfrmExamination::spbOKFixationClick);
    for (QRadioButton* hour : c->rbFixation)
        connect(hour, &QRadioButton::clicked, this, [this, hour] { DoFixationClick(hour); });
    connect(c->spbCameraSettings, &QToolButton::clicked, this, &TfrmExamination::spbCameraSettingsClick);
    connect(c->trbBrightness, &QSlider::valueChanged, this, &TfrmExamination::trbBrightnessChange);
    connect(c->trbContrast, &QSlider::valueChanged, this, &TfrmExamination::trbContrastChange);
    connect(c->trbGain, &QSlider::valueChanged, this, &TfrmExamination::trbGainChange);
    connect(c->chkAutoGain, &QCheckBox::clicked, this, &TfrmExamination::chkAutoGainClick);
    connect(c->spbOkCamSettings, &QToolButton::clicked, this, &TfrmExamination::spbOkCamSettingsClick);
    connect(c->btnAvanc1, &QPushButton::clicked, this, &TfrmExamination::btnAvanc1Click);
    connect(FEditingPage->btnAvanc3, &QPushButton::clicked, this, &TfrmExamination::btnAvanc3Click);
    connect(FFramesPage->btnAvanc2, &QPushButton::clicked, this, &TfrmExamination::btnAvanc2Click);
    connect(FFramesPage, &TCapturedFramesPage::SelectionReleased, this,
            [this] { ApplyWorkflow(ExamWorkflow::SelectionReleased(FWorkflow)); });
    connect(FFramesPage, &TCapturedFramesPage::FrameAnalysed, this,
            [this] { ApplyWorkflow(ExamWorkflow::FrameAnalysed(FWorkflow)); });
    connect(FEditingPage, &TEditingPage::GenerateReportRequested, this, &TfrmExamination::spbGenerateReportClick);
    connect(FFramesPage->btnSaveImg, &QPushButton::clicked, this, &TfrmExamination::btnSaveImgClick);
    connect(FFramesPage->spbLoadImg, &QToolButton::clicked, this, &TfrmExamination::spbLoadImgClick);
    connect(FResultsPage->spbOutroOlho, &QToolButton::clicked, this, &TfrmExamination::spbOutroOlhoClick);
    connect(FResultsPage->memDiag, &QPlainTextEdit::textChanged, this, &TfrmExamination::RefreshResultsState);
    connect(FResultsPage->memOBS, &QPlainTextEdit::textChanged, this, &TfrmExamination::RefreshResultsState);
    connect(FResultsPage->spb_Save_Exame, &QToolButton::clicked, this, &TfrmExamination::spb_Save_ExameClick);
    connect(FResultsPage->spbPrintPreview, &QToolButton::clicked, this, &TfrmExamination::spbPrintPreviewClick);
    connect(FResultsPage->spbSavePDF, &QToolButton::clicked, this, &TfrmExamination::spbSavePDFClick);
    connect(FResultsPage->spbSaveDicom, &QToolButton::clicked, this, &TfrmExamination::spbSaveDicomClick);
    connect(FResultsPage->spbSendPacs, &QToolButton::clicked, this, &TfrmExamination::spbSendPacsClick);
    connect(FResultsPage->spbSignReport, &QToolButton::clicked, this, Guarded([this] { spbSignReportClick(); }));
    connect(FResultsPage->spbAddendum, &QToolButton::clicked, this, Guarded([this] { spbAddendumClick(); }));
    connect(FHeader->SpbSair, &QToolButton::clicked, this, &TfrmExamination::SpbSairClick);
    connect(FHeader->btn_Exm_2, &QPushButton::clicked, this, &TfrmExamination::btn_Exm_2Click);
    connect(FHeader->btn_Exm_3, &QPushButton::clicked, this, &TfrmExamination::btn_Exm_3Click);
    connect(FHeader->btn_Exm_4, &QPushButton::clicked, this, &TfrmExamination::btn_Exm_4Click);
    connect(pgExamination, &QTabWidget::currentChanged, this, &TfrmExamination::pgExaminationChange);
    connect(FHeader->edtDateOfBirth, &QLineEdit::editingFinished, this, &TfrmExamination::edtDateOfBirthExit);
}

// ---- Start-up and shut-down ----

void TfrmExamination::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (FStartRequested)
        return;
    FStartRequested = true;
    // Start-up runs once the window is on screen, so its messages (and a failed start's close) come over a
    // window that is fully shown.
    QTimer::singleShot(0, this, &TfrmExamination::StartUp);
}

void TfrmExamination::StartUp()
{
    if (FShutDown)
        return;
    try {
        ShowPatientHeader();
    } catch (const std::exception& error) {
        Dialogs().Error(kErrorCaption, QString::fromUtf8(error.what()));
    }
    if (FSession.IsReview()) {
        try {
            StartReview();
        } catch (const std::exception& error) {
            ReportUnhandledError(error);
        }
    } else
        StartNewExamination();
    FStarted = true;
    if (!FShutDown)
        emit StartedUp();
}

void TfrmExamination::ShowPatientHeader()
{
    const std::int32_t patient = FSession.IsReview() ? FSession.Exam().PacienteID : FSession.Inputs().PatientId;
    const TPatientHeader header = ReadPatientHeader(FDataModule, patient);
    FHeader->lblPatientName->setText(header.Name);
    FHeader->edtDateOfBirth->setText(header.BirthDate.isValid() ? NumberFormat::DateToStr(header.BirthDate)
                                                                : QString());
    // The birth date is the register's: a date typed here would reach the report but never the patient's
    // record, so it is changed in the patient register only.
    FHeader->edtDateOfBirth->setReadOnly(true);
    const std::optional<std::uint8_t> age = AgeInYears(header.BirthDate, QDate::currentDate());
    FHeader->edtAge->setText(age ? QString::number(*age) + QStringLiteral(" Anos") : QString());
    FHeader->edtSex->setText(header.Sex);
    if (!FSession.IsReview()) {
        TExame& exam = FSession.Exam();
        exam.Idade = age;
        exam.Prontuario = header.Prontuario;
        FSession.SetAge(age);
        FHeader->lblAge->setText(AgeCaption(age, false));
    }
}

void TfrmExamination::StartReview()
{
    const TExame& exam = FSession.Exam();
    FHeader->pnlDate->setVisible(true);
    FHeader->lblDate->setText(exam.Data + QStringLiteral(" - ") + exam.Hora);
    FHeader->lblAge->setText(AgeCaption(exam.Idade, true));
    FHeader->lblDoctorName->setText(exam.MedicoNome);
    FHeader->lblDoctorCRM->setText(exam.MedicoCRM);
    // No camera and no link are started.
    ShowStoredExamination();
}

void TfrmExamination::ShowStoredExamination()
{
    TExame& exam = FSession.Exam();
    FSession.SelectEye(static_cast<std::uint8_t>(exam.Olho & 0xFF));
    FSession.SetFixation(TFixation{exam.FixSide, exam.FixPos});
    FHeader->Lbl_Eye->setText(exam.Olho == 1 ? QStringLiteral("Olho : OS") : QStringLiteral("Olho : OD"));
    ShowFixation();
    TWorkflowState state = FWorkflow;
    state.PrintEnabled = true;
    ApplyWorkflow(state);

    // The age on the examination date, whatever today's is; unknown without a birth date or a stored date.
    const QDate date = exam.Data.isEmpty() ? QDate() : NumberFormat::StrToDate(exam.Data);
    const std::optional<std::uint8_t> age = PatientAgeAt(FDataModule, exam.PacienteID, date);
    exam.Idade = age;
    FSession.SetAge(age);
    FHeader->lblAge->setText(AgeCaption(age, true));

    // A picture that cannot be read leaves its view empty; the rest is shown and the file named afterwards.
    // A path stored by a workstation that mounts the image root elsewhere is found below this one's root.
    QStringList missing, refused;
    const auto picture = [&, root = ImageStore::WorkstationRoot()](const QString& file) {
        QString refusal;
        const QString found = ImageStore::Locate(file, root, exam.ID, &refusal);
        QImage image;
        if (!refusal.isEmpty())
            refused << refusal;
        else if (found.isEmpty() || (!image.load(found, "BMP") && !image.load(found)))
            missing << (file.isEmpty() ? QStringLiteral("(sem nome)") : file);
        return image;
    };
    const QImage crop = picture(exam.ImgCropOrig);
    const QImage processed = picture(exam.ImgCropProc);
    FResultsPage->ShowRecord(exam, age, crop, processed);
    FResultsPage->ShowTexts(ShownMemoText(exam.Diagnostico), ShownMemoText(exam.Observacao));
    CheckSeal();
    RefreshResultsState();

    if (!age)
        Dialogs().Information(kInformationCaption,
                              QStringLiteral("Não será possível plotar o gráfico de densidade até que uma data de "
                                             "nascimento válida seja inserida!"));
    if (!missing.isEmpty())
        Dialogs().Warning(QStringLiteral("AVISO"),
                          QStringLiteral("Não foi possível abrir a(s) imagem(ns) do exame:\n") +
                              missing.join(QLatin1Char('\n')));
    if (!refused.isEmpty())
        Dialogs().Warning(QStringLiteral("AVISO"), refused.join(QLatin1Char('\n')));
}

QString TfrmExamination::FixationText() const { return ::FixationText(FSession.Fixation()); }

void TfrmExamination::ShowFixation()
{
    const QString fixation = FixationText();
    FCapturePage->lblFixStatus->setText(fixation);
    FHeader->Lbl_Fix->setText(QStringLiteral("Fixação : ") + fixation);
}

QString TfrmExamination::BirthDateText() const { return FHeader->edtDateOfBirth->text(); }

void TfrmExamination::edtDateOfBirthExit()
{
    // The message box takes the focus from the field, which would report leaving it once more.
    if (FCheckingBirthDate || FHeader->edtDateOfBirth->isReadOnly() || IsValidBirthDate(BirthDateText()))
        return;
    FCheckingBirthDate = true;
    Dialogs().Information(kInformationCaption, QStringLiteral("Data de nascimento inválida!"));
    FHeader->edtDateOfBirth->setFocus();
    FCheckingBirthDate = false;
}

void TfrmExamination::StartNewExamination()
{
    const TExamInputs& inputs = FSession.Inputs();
    FHeader->lblDoctorName->setText(inputs.DoctorName);
    FHeader->lblDoctorCRM->setText(inputs.DoctorCRM);

    FCapture = std::make_unique<TCaptureController>(FSession, TCaptureSettings::FromIni());
    connect(FCapture.get(), &TCaptureController::CaptureRequested, this,
            [this] { ApplyWorkflow(ExamWorkflow::CaptureStarted(FWorkflow)); });
    connect(FCapture.get(), &TCaptureController::ContinuousCaptionChanged, FCapturePage->spbAutoCapture,
            &QToolButton::setText);
    connect(FCapture.get(), &TCaptureController::FrameStored, this, &TfrmExamination::FrameStored);
    connect(FCapture.get(), &TCaptureController::CaptureDiscarded, this, &TfrmExamination::ClearCapturePictures);
    FCapturePage->spbAutoCapture->setText(FCapture->ContinuousCaption());
    FCapturePage->pgbBufferSize->setRange(0, FCapture->Settings().MaxFrames);
    FSession.SetThumbnailsBuilt(false);

    try {
        // A camera that cannot be opened is reported by its grabber, which stays usable without a picture.
        FMainGrabber = std::make_unique<TVGrabber_Espec_C>(FCapturePage->pnlMainCam, 640, 480, 20, 0, 100,
                                                           inputs.MainMirrorLeftRight, false);
        FAuxGrabber = std::make_unique<TVGrabber_Espec_L>(FCapturePage->pnlAuxCam, 320, 240, 20, 0, 100,
                                                          inputs.AuxMirrorLeftRight, inputs.AuxMirrorTopBottom);
        FMainGrabberAdapter = std::make_unique<TMainGrabberAdapter<TVGrabber_Espec_C>>(*FMainGrabber);
        FCapture->SetGrabber(FMainGrabberAdapter.get());
        ClearCapturePictures();
        ShowFixation();
    } catch (const std::exception&) {
        return;
    }

    try {
        FLink = CreateExamLink();
        connect(FLink.get(), &TSerial::Received, this, &TfrmExamination::LinkReceive);
        // The settings file the program runs on: the one beside the program that the link would look for by
        // its base name, or the one a test has loaded.
        const QString settingsFile = IniSettings ? IniSettings->FileName() : QStringLiteral("Polycyte");
        const TLinkStart start = StartInstrument(*FLink, settingsFile);
        FLinkOpen = start != TLinkStart::OpenFailed;
        // The link has said why (the port, no answer, not the instrument): only this window closes, and the
        // launcher and every other window go on, so nothing of the work in them is lost.
        if (start != TLinkStart::Ready)
            close();
    } catch (const std::exception&) {
        Dialogs().ErrorOkCancel(kErrorCaption, CommunicationProblemText(SupportPhone()));
    }
}

bool TfrmExamination::HasUnsavedWork() const
{
    if (FSession.IsReview() || FShutDown)
        return false;
    return FSession.HasFrames() || (FSession.Generated() && !FSession.IsStored()) ||
           TextsChangedSinceSave(FSession, FResultsPage->memDiag->toPlainText(), FResultsPage->memOBS->toPlainText());
}

QString TfrmExamination::KeepRefusal() const { return ExamRecovery::KeepRefusal(DataRoot::Path()); }

bool TfrmExamination::KeepForNextStart()
{
    if (FKept || !HasUnsavedWork())
        return true;
    try {
        const QString folder = ExamRecovery::Write(FSession, FResultsPage->memDiag->toPlainText(),
                                                   FResultsPage->memOBS->toPlainText(), DataRoot::Path());
        // The new folder holds everything the one it was reopened from did, and what was done since.
        if (FRecoveryFolder != folder)
            ExamRecovery::Discard(FRecoveryFolder);
        FRecoveryFolder = folder;
        FKept = true;
        return true;
    } catch (const std::exception& error) {
        Dialogs().Error(kErrorCaption, QStringLiteral("O exame não salvo não pôde ser guardado para a próxima vez: ") +
                                           QString::fromUtf8(error.what()));
        return false;
    }
}

void TfrmExamination::closeEvent(QCloseEvent* event)
{
    // A review's diagnosis or observations typed and not saved: closing asks, and "Não" keeps them on screen.
    if (FSession.IsReview() && !FShutDown && !FShell.ProgramEnding() &&
        TextsChangedSinceSave(FSession, FResultsPage->memDiag->toPlainText(), FResultsPage->memOBS->toPlainText()) &&
        !Dialogs().Question(kAskCaption, QStringLiteral("Descartar as alterações do diagnóstico e das observações?"))) {
        event->ignore();
        return;
    }
    if (FShell.ProgramEnding()) {
        // Ended by the system: nobody may be asked. What is not saved is kept for the next start instead.
        KeepForNextStart();
    } else if (HasUnsavedWork()) {
        // Captured frames, results or texts not saved are an examination the operator may still want: closing
        // asks, and "Não" keeps everything as it was.
        const bool discard = Dialogs().Question(kAskCaption, QStringLiteral("Descartar o exame não salvo?"));
        // The system may end the program while the question is open: then the examination is kept, whatever the
        // question's box answered as it went away.
        if (FShell.ProgramEnding()) {
            KeepForNextStart();
        } else if (!discard) {
            event->ignore();
            return;
        } else {
            ExamRecovery::Discard(FRecoveryFolder);
        }
    }
    ShutDown();
    QWidget::closeEvent(event);
}

void TfrmExamination::RestoreRecovered(const TRecoveredExam& recovered)
{
    FRecoveryFolder = recovered.Folder;
    ExamRecovery::Restore(recovered, FSession, FAnalysis->PixelToMM());
    SelectEye(recovered.Eye);
    ShowFixation();
    FResultsPage->ShowTexts(recovered.Diagnosis, recovered.Observations);
    if (!FSession.HasFrames())
        return;
    FCapturePage->pgbBufferSize->setValue(FSession.FrameBuffer().FrameCount());
    FCapturePage->ShowLastCaptured(FSession.FrameBuffer().LastFrame().Image);
    FScorer->ScoreNewFrames(FSession.FrameBuffer());
    TWorkflowState state = ExamWorkflow::SelectionReleased(ExamWorkflow::CaptureStarted(FWorkflow));
    if (!FAnalysis->AnalysedFrames().empty())
        state = ExamWorkflow::FrameAnalysed(state);
    state.ActivePage = pgCapturedFrames;
    ApplyWorkflow(state);
    pgExaminationChange(pgCapturedFrames);
}

void TfrmExamination::ShutDown()
{
    if (FShutDown)
        return;
    FShutDown = true;
    // Timers and joystick messages are cut off first: nothing may reach a camera or link that is going away.
    if (FCapture)
        FCapture->Shutdown();
    if (FLink)
        disconnect(FLink.get(), &TSerial::Received, this, nullptr);
    if (FMainGrabber) {
        FMainGrabber->Stop();
        FMainGrabberAdapter.reset();
        FMainGrabber.reset();
    }
    if (FAuxGrabber) {
        FAuxGrabber->Stop();
        FAuxGrabber.reset();
    }
    if (FLink) {
        if (FLinkOpen)
            FLink->SendStop();
        FLink.reset();
    }
    if (!FSession.IsReview())
        emit ExaminationClosed();
    FSession.ResetCapture();
}

void TfrmExamination::SpbSairClick() { close(); }

// ---- Capture ----

void TfrmExamination::spbCaptureClick()
{
    if (FCapture)
        FCapture->SingleCapture();
}

void TfrmExamination::spbAutoCaptureClick()
{
    if (FCapture)
        FCapture->ToggleContinuous();
}

void TfrmExamination::spbUndoClick()
{
    if (FCapture && FCapture->UndoCapture())
        ApplyWorkflow(ExamWorkflow::CaptureDiscarded(FWorkflow));
}

void TfrmExamination::tmrDelayTimer()
{
    if (FCapture)
        FCapture->CaptureTick();
}

void TfrmExamination::tmrBtnJoystickTimer()
{
    if (FCapture)
        FCapture->JoystickTick();
}

void TfrmExamination::LinkReceive()
{
    // Whatever has arrived is read at once; a message still on its way is completed by the next notice, so
    // the window never waits for the instrument.
    if (FLink && FCapture && !FShutDown)
        FCapture->LinkBytes(FLink->ReadWaiting());
}

void TfrmExamination::StopSequential()
{
    if (FCapture)
        FCapture->StopSequential();
}

void TfrmExamination::ResetCapture()
{
    FSession.ResetCapture();
    ClearCapturePictures();
    // Results not stored went with the frames: the page keeps nothing of them to be mistaken for current.
    if (!FSession.Generated())
        FResultsPage->Clear();
}

void TfrmExamination::ClearCapturePictures()
{
    FCapturePage->ShowLastCaptured(QImage());
    FCapturePage->pgbBufferSize->setValue(0);
    FScorer->Reset();
    FFramesPage->Reset();
    FEditingPage->Reset();
}

void TfrmExamination::FrameStored(int count)
{
    FScorer->ScoreNewFrames(FSession.FrameBuffer());
    FCapturePage->pgbBufferSize->setValue(count);
    FCapturePage->ShowLastCaptured(FSession.FrameBuffer().LastFrame().Image);
}

// ---- Eye and fixation ----

void TfrmExamination::spbODClick() { EyeButtonClick(kEyeOD); }

void TfrmExamination::spbOSClick() { EyeButtonClick(kEyeOS); }

void TfrmExamination::EyeButtonClick(std::uint8_t clicked)
{
    // A click on the eye already chosen changes nothing: it must not offer to discard that eye's frames.
    if (clicked != FSession.Eye()) {
        if (!FSession.HasFrames()) {
            SelectEye(clicked);
            FSession.StartNewRecord();
        } else if (Dialogs().Question(kAskCaption, QStringLiteral("Você possui imagens capturadas para ") +
                                                       EyeName(FSession.Eye()) +
                                                       QStringLiteral(". Deseja descartá-las?"))) {
            ResetCapture();
            SelectEye(clicked);
            FSession.StartNewRecord();
        }
        ApplyWorkflow(ExamWorkflow::EyeClicked(FWorkflow));
    }
    ShowEyeButtons();
}

void TfrmExamination::ShowEyeButtons()
{
    // After a No the buttons go back to the eye that stays chosen.
    FCapturePage->spbOD->setChecked(FSession.Eye() == kEyeOD);
    FCapturePage->spbOS->setChecked(FSession.Eye() == kEyeOS);
}

void TfrmExamination::SelectEye(std::uint8_t eye)
{
    FSession.SelectEye(eye);
    const bool right = eye == kEyeOD;
    ShowFixationLabel(FCapturePage->lblFixLeft, right ? QStringLiteral("T") : QStringLiteral("N"),
                      right ? kTemporalColour : kNasalColour);
    ShowFixationLabel(FCapturePage->lblFixRight, right ? QStringLiteral("N") : QStringLiteral("T"),
                      right ? kNasalColour : kTemporalColour);
    FHeader->Lbl_Eye->setText(QStringLiteral("Olho : ") + EyeName(eye));
    ShowEyeButtons();
}

void TfrmExamination::DoFixationClick(QAbstractButton* sender)
{
    // The hour is the number in the button's name, between "rb" and the final "h".
    const QString name = sender->objectName();
    bool number = false;
    const int hour = name.mid(2, name.size() - 3).toInt(&number);
    if (!number || !IsFixationHour(hour))
        return;
    const int light = FSession.ChooseFixation(hour);
    ShowFixation();
    if (FLink && FLinkOpen && !FShutDown)
        FLink->SetLight(light, 1);
}

void TfrmExamination::spbFixationClick()
{
    FCapturePage->pnlFixation->setVisible(!FCapturePage->pnlFixation->isVisible());
}

void TfrmExamination::spbOKFixationClick() { FCapturePage->pnlFixation->setVisible(false); }

void TfrmExamination::spbOutroOlhoClick()
{
    const std::uint8_t target = OtherEye(FSession.Eye());
    // Frames held here are an examination not stored yet (a save that failed): "No" keeps them and everything
    // else as it was.
    if (FSession.HasFrames() &&
        !Dialogs().Question(kAskCaption, QStringLiteral("Você possui um exame para ") + EyeName(FSession.Eye()) +
                                             QStringLiteral(". Deseja fazer um novo?")))
        return;
    // The other eye is another examination: nothing of this one (results, texts, charts, pictures, the saved
    // date) may stay on its page or reach its record.
    StopSequential();
    FSession.StartNewRecord();
    ResetCapture();
    SelectEye(target);
    FWorkflow = ExamWorkflow::EyeClicked(FWorkflow);
    ShowEyeButtons();
    ApplyWorkflow(ExamWorkflow::OtherEye(FWorkflow));
}

// ---- Pages and keyboard ----

void TfrmExamination::ApplyWorkflow(const TWorkflowState& state)
{
    FWorkflow = state;
    const int active = ExamWorkflow::VisiblePage(state);
    FWorkflow.ActivePage = active;
    pgExamination->setTabText(pgCapture, state.CaptureTabCaption);
    // The page to show is made visible and current before any other tab hides, so the page control never
    // jumps through a page the state does not show.
    pgExamination->setTabVisible(active, true);
    pgExamination->setCurrentIndex(active);
    for (int page = 0; page < 4; ++page)
        pgExamination->setTabVisible(page, state.TabVisible[static_cast<std::size_t>(page)]);
    FCapturePage->btnAvanc1->setEnabled(state.AdvanceEnabled[0]);
    FFramesPage->btnAvanc2->setEnabled(state.AdvanceEnabled[1]);
    FEditingPage->btnAvanc3->setEnabled(state.AdvanceEnabled[2]);
    FResultsPage->spbOutroOlho->setEnabled(state.OtherEyeEnabled);
    RefreshResultsState();
}

void TfrmExamination::RefreshResultsState()
{
    // Results that no longer match the frames are said to be so, and neither saved nor printed; texts changed
    // after a save make "Salvar" usable again, for the print always shows what is stored. What the user's role
    // does not allow is not offered.
    const TExame& exam = FSession.Exam();
    TResultsFacts facts;
    facts.Review = FSession.IsReview();
    facts.Stored = exam.ID > 0 && (FSession.IsReview() || FSession.IsStored());
    facts.OutOfDate = !FSession.IsReview() && FSession.Generated() && !FSession.ResultsCurrent();
    facts.TextsChanged =
        TextsChangedSinceSave(FSession, FResultsPage->memDiag->toPlainText(), FResultsPage->memOBS->toPlainText());
    facts.Signed = exam.Assinado();
    facts.Doctor = exam.MedicoID;
    const TResultsCommands commands = ResultsCommands(FWorkflow, facts, FDataModule.User);
    FResultsPage->ShowOutOfDate(facts.OutOfDate);
    FResultsPage->spb_Save_Exame->setVisible(commands.SaveVisible);
    FResultsPage->spb_Save_Exame->setEnabled(commands.SaveEnabled);
    for (QToolButton* report : {FResultsPage->spbPrintPreview, FResultsPage->spbSavePDF, FResultsPage->spbSaveDicom,
                                FResultsPage->spbSendPacs})
        report->setEnabled(commands.ReportEnabled);
    FResultsPage->spbSignReport->setEnabled(commands.SignEnabled);
    FResultsPage->spbAddendum->setEnabled(commands.AddendumEnabled);
    FResultsPage->memDiag->setReadOnly(commands.DiagnosisReadOnly);
    FResultsPage->memOBS->setReadOnly(commands.ObservationsReadOnly);
    ShowSignatureState();
}

void TfrmExamination::ShowSignatureState() { FResultsPage->ShowSignature(FSession.Exam(), FSeal); }

void TfrmExamination::ReloadSignature()
{
    // The signature was committed on a connection of its own: this one's lists see it after their commit.
    FDataModule.CommitAndRefresh(QStringLiteral("examination"));
    TExame stored;
    if (TDExamination(FDataModule).LoadExamination(FSession.Exam().ID, stored)) {
        TExame& exam = FSession.Exam();
        exam.AssinadoPor = stored.AssinadoPor;
        exam.AssinadoPorNome = stored.AssinadoPorNome;
        exam.AssinadoEm = stored.AssinadoEm;
        exam.Assinatura = stored.Assinatura;
        exam.PdfAssinado = stored.PdfAssinado;
        exam.Adendos = stored.Adendos;
    }
    CheckSeal();
    RefreshResultsState();
}

void TfrmExamination::CheckSeal()
{
    FSeal = {};
    const std::int32_t id = FSession.Exam().ID;
    if (id <= 0 || !FSession.Exam().Assinado())
        return;
    // The stored row, not the session's record: the seal is of what the database and the files hold.
    try {
        TExame stored;
        if (TDExamination(FDataModule).LoadExamination(id, stored))
            FSeal = ExamSeal::Check(FDataModule, stored, ReadPatientHeader(FDataModule, stored.PacienteID));
    } catch (const std::exception& error) {
        FSeal.State = TSealCheck::TState::Broken;
        FSeal.Problem = QString::fromUtf8(error.what());
    }
}

void TfrmExamination::spbSignReportClick()
{
    if (StoredReportReady() && SignatureCommands::SignReport(FDataModule, FSession.Exam().ID))
        ReloadSignature();
}

void TfrmExamination::spbAddendumClick()
{
    if (FSession.Exam().ID > 0 && SignatureCommands::AddAddendum(FDataModule, FSession.Exam().ID))
        ReloadSignature();
}

void TfrmExamination::pgExaminationChange(int page)
{
    if (page < 0)
        return;
    FWorkflow.ActivePage = page;
    FEditingPage->ClearPicture();
    RefreshResultsState();
    if (page == pgCapturedFrames) {
        // The list of analysed frames is built again the next time "Edição" opens.
        if (FSession.ThumbnailsBuilt())
            FSession.SetThumbnailsBuilt(false);
        FFramesPage->Enter();
    } else if (page == pgImgProcess) {
        FEditingPage->Enter();
    }
}

void TfrmExamination::btnAvanc1Click()
{
    if (pgExamination->currentIndex() == pgCapturedFrames)
        pgExaminationChange(pgCapturedFrames);
    else
        pgExamination->setCurrentIndex(pgCapturedFrames);
}

void TfrmExamination::btnAvanc2Click()
{
    // The page "Edição" opens only once its tab shows, that is once a selection has given an analysis.
    if (pgExamination->currentIndex() == pgCapturedFrames && FWorkflow.TabVisible[pgImgProcess])
        pgExamination->setCurrentIndex(pgImgProcess);
}

void TfrmExamination::btnAvanc3Click()
{
    if (pgExamination->currentIndex() == pgImgProcess)
        pgExamination->setCurrentIndex(pgResults);
}

bool TfrmExamination::FormKeyDown(int key)
{
    const int page = pgExamination->currentIndex();
    if (page == pgCapture) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            spbAutoCaptureClick();
            return true;
        }
        if (key == Qt::Key_Space) {
            spbCaptureClick();
            return true;
        }
    } else if (page == pgCapturedFrames) {
        return FFramesPage->KeyDown(key);
    }
    return false;
}

bool TfrmExamination::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if ((widget == this || isAncestorOf(widget)) && FormKeyDown(static_cast<QKeyEvent*>(event)->key()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Camera adjustments ----

void TfrmExamination::ApplyAdjustment(QObject* slider, int value, bool automatic)
{
    if (FMainGrabber)
        FMainGrabber->SetVideoQuality(slider, value, automatic);
}

void TfrmExamination::spbCameraSettingsClick()
{
    TCapturePage* c = FCapturePage;
    if (c->pnlCamSettings->isVisible()) {
        c->pnlCamSettings->setVisible(false);
        return;
    }
    TQualityOffer brightness, contrast, gain;
    if (FMainGrabber) {
        const TVGrabber_Espec_C& g = *FMainGrabber;
        brightness = {g.IsQualityAvailable(vqBrightness), g.BrightnessMin(), g.BrightnessMax(), g.BrightnessStep()};
        contrast = {g.IsQualityAvailable(vqContrast), g.ContrastMin(), g.ContrastMax(), g.ContrastStep()};
        gain = {g.IsQualityAvailable(vqGain), g.GainMin(), g.GainMax(), g.GainStep()};
    }
    int storedBrightness = c->trbBrightness->value(), storedContrast = c->trbContrast->value();
    QString storedGain = QStringLiteral("AUTO");
    try {
        if (IniSettings) {
            storedBrightness = IniSettings->GetBrightness();
            storedContrast = IniSettings->GetContrast();
            storedGain = IniSettings->GetGain();
        }
    } catch (const EPolycyteError& error) {
        Dialogs().Error(kErrorCaption, error.Message());
    }
    FAdjustments = PrepareAdjustments(brightness, contrast, gain, storedBrightness, storedContrast, storedGain);
    SetUpSlider(c->trbBrightness, FAdjustments.Brightness);
    SetUpSlider(c->trbContrast, FAdjustments.Contrast);
    SetUpSlider(c->trbGain, FAdjustments.Gain);
    {
        const QSignalBlocker blocker(c->chkAutoGain);
        c->chkAutoGain->setChecked(FAdjustments.AutoGain);
        c->chkAutoGain->setEnabled(FAdjustments.AutoGainEnabled);
    }
    // The positions just set reach the camera as if the operator had moved the sliders there.
    if (FAdjustments.Brightness.Position)
        ApplyAdjustment(c->trbBrightness, c->trbBrightness->value(), false);
    if (FAdjustments.Contrast.Position)
        ApplyAdjustment(c->trbContrast, c->trbContrast->value(), false);
    if (FAdjustments.AutoGainEnabled && (FAdjustments.AutoGain || FAdjustments.Gain.Position))
        ApplyAdjustment(c->trbGain, c->trbGain->value(), FAdjustments.AutoGain);
    c->pnlCamSettings->setVisible(true);
}

void TfrmExamination::trbBrightnessChange()
{
    ApplyAdjustment(FCapturePage->trbBrightness, FCapturePage->trbBrightness->value(), false);
}

void TfrmExamination::trbContrastChange()
{
    ApplyAdjustment(FCapturePage->trbContrast, FCapturePage->trbContrast->value(), false);
}

void TfrmExamination::trbGainChange() { ApplyAdjustment(FCapturePage->trbGain, FCapturePage->trbGain->value(), false); }

void TfrmExamination::chkAutoGainClick()
{
    const bool automatic = FCapturePage->chkAutoGain->isChecked();
    FCapturePage->trbGain->setEnabled(!automatic);
    ApplyAdjustment(FCapturePage->trbGain, FCapturePage->trbGain->value(), automatic);
}

void TfrmExamination::spbOkCamSettingsClick()
{
    TCapturePage* c = FCapturePage;
    c->pnlCamSettings->setVisible(false);
    const bool automatic = c->chkAutoGain->isChecked();
    // Only what the camera offers is applied and stored: a slider the camera has no property for holds no
    // setting, and storing its position would overwrite the stored one.
    if (FAdjustments.Brightness.Enabled)
        ApplyAdjustment(c->trbBrightness, c->trbBrightness->value(), false);
    if (FAdjustments.Contrast.Enabled)
        ApplyAdjustment(c->trbContrast, c->trbContrast->value(), false);
    if (FAdjustments.AutoGainEnabled)
        ApplyAdjustment(c->trbGain, c->trbGain->value(), automatic);
    const TStoredAdjustments stored = AdjustmentsToStore(FAdjustments, c->trbBrightness->value(),
                                                         c->trbContrast->value(), c->trbGain->value(), automatic);
    if (!IniSettings)
        return;
    try {
        if (stored.Gain)
            IniSettings->SetGain(*stored.Gain);
        if (stored.Brightness)
            IniSettings->SetBrightness(*stored.Brightness);
        if (stored.Contrast)
            IniSettings->SetContrast(*stored.Contrast);
    } catch (const EPolycyteError& error) {
        Dialogs().Error(kErrorCaption, error.Message());
    }
}

// ---- Maintenance ----

void TfrmExamination::btn_Exm_2Click()
{
    if (FLink && FLinkOpen)
        Dialogs().Information(kInformationCaption, FLink->GetVersion());
}

void TfrmExamination::btn_Exm_3Click()
{
    const bool valid = FLink && FLinkOpen && FLink->CheckHardware();
    Dialogs().Information(kInformationCaption, valid ? QStringLiteral("Hardware válido") : QStringLiteral("ERRO!!!"));
}

void TfrmExamination::btn_Exm_4Click()
{
    try {
        TBDPolycyte access(FDataModule);
        Dialogs().Information(kInformationCaption,
                              QStringLiteral("Banco de Dados Versão : ") + access.GetDatabaseVersion());
    } catch (const std::exception& error) {
        Dialogs().Error(kErrorCaption, QString::fromUtf8(error.what()));
    }
}

void TfrmExamination::btnSaveImgClick()
{
    const int current = FFramesPage->CurrentFrame();
    if (current < 0)
        return;
    QString file = Dialogs().SaveFileName(QString(), ProgramFolder::Path(), QStringLiteral("Bitmap (*.bmp)"));
    if (file.isEmpty())
        return;
    if (!file.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive))
        file += QLatin1String(".bmp");
    if (!FSession.FrameBuffer().Frame(current).Image.save(file, "BMP"))
        Dialogs().Error(kErrorCaption, QStringLiteral("Não foi possível gravar o arquivo ") + file);
}

void TfrmExamination::spbLoadImgClick()
{
    const QString file = Dialogs().OpenFileName(QString(), ProgramFolder::Path(),
                                                QStringLiteral("Bitmap (*.bmp);;Imagens (*.bmp *.png)"));
    QImage image;
    if (file.isEmpty() || !image.load(file)) {
        Dialogs().Information(kInformationCaption, QStringLiteral("falha na abertura do arquivo"));
        return;
    }
    TBFrameBuffer& buffer = FSession.FrameBuffer();
    if (!buffer.AddFrame(image, FSession.Fixation(), -3.0, {}, {}, 100, FSession.Eye()))
        return;
    FScorer->ScoreNewFrames(buffer);
    FFramesPage->ShowLastFrame();
}

// ---- Results, saving and the report ----

QString TfrmExamination::SupportPhone() const { return IniSettings ? IniSettings->GetSupportPhone() : QString(); }

void TfrmExamination::spbGenerateReportClick()
{
    bool generated = false;
    try {
        const std::vector<int> backInUse = FSession.FramesBackInUse();
        if (!backInUse.empty()) {
            SettleFramesBackInUse(FSession, Dialogs().Question(kAskCaption, BackInUseQuestion(backInUse)));
            FEditingPage->RefreshShownFrame();
        }
        switch (GenerateResults(FSession)) {
        case TGenerateOutcome::NoReportFrame:
            // The button is enabled only while a report frame with an analysis is chosen; a stale click does
            // nothing.
            return;
        case TGenerateOutcome::NoFramesInUse:
            Dialogs().Information(kInformationCaption, QStringLiteral(" Não existem imagens selecionadas "));
            break;
        case TGenerateOutcome::Generated:
            generated = true;
            ShowSessionRecord();
            if (!FSession.Age())
                Dialogs().Information(kInformationCaption, kNoDensityMessage);
            break;
        }
    } catch (const EPolycyteError& error) {
        Dialogs().Error(kErrorCaption, error.Message());
    }
    ApplyWorkflow(ExamWorkflow::ReportGenerated(FWorkflow));
    // The results are what the operator asked for: they are shown at once.
    if (generated)
        pgExamination->setCurrentIndex(pgResults);
}

void TfrmExamination::ShowSessionRecord()
{
    // The page shows the record the save stores (or has stored), with the report frame's pictures as they were
    // when the results were generated.
    const TExame record =
        FSession.IsStored()
            ? FSession.Exam()
            : RecordToSave(FSession, FResultsPage->memDiag->toPlainText(), FResultsPage->memOBS->toPlainText());
    const TReportPictures& pictures = FSession.Generated()->Pictures;
    FResultsPage->ShowRecord(record, FSession.Age(), pictures.Crop, pictures.Processed);
}

void TfrmExamination::spb_Save_ExameClick()
{
    if (FSession.IsReview()) {
        ReviseStoredExamination();
        return;
    }
    if (FSession.Generated() && !FSession.ResultsCurrent()) {
        // Nothing else changes: the operator goes back to "Edição" and generates the results again.
        Dialogs().Warning(QStringLiteral("AVISO"), kStaleResultsMessage);
        RefreshResultsState();
        return;
    }
    // A density to be read with care is stored only when the operator says so; a record already stored asked
    // before its first save.
    if (!FSession.IsStored() && FSession.Generated()) {
        const QString warning =
            MeasurementWarning(RecordToSave(FSession, QString(), QString()), MeasurementLimitsOf(IniSettings.get()));
        if (!warning.isEmpty() && !Dialogs().Question(kAskCaption, SaveDespiteWarningQuestion(warning)))
            return;
    }
    bool saved = false;
    try {
        saved = SaveExamination(FSession, FDataModule, FResultsPage->memDiag->toPlainText(),
                                FResultsPage->memOBS->toPlainText(), ProgramFolder::Path(),
                                IniSettings ? IniSettings->GetImagesPath() : QString());
    } catch (const std::exception& error) {
        Dialogs().Error(kErrorCaption, QString::fromUtf8(error.what()));
    }
    if (saved) {
        ExamRecovery::Discard(FRecoveryFolder);
        FRecoveryFolder.clear();
        FKept = false;
        const TExame& exam = FSession.Exam();
        Dialogs().Information(QStringLiteral("Polycyte"), QStringLiteral("Exame Salvo com Sucesso!"));
        FResultsPage->ShowSavedDate(exam.Data + QStringLiteral(" - ") + exam.Hora);
        StopSequential();
        ResetCapture();
        ShowSessionRecord();
    }
    ApplyWorkflow(ExamWorkflow::SaveFinished(FWorkflow, saved));
}

void TfrmExamination::ReviseStoredExamination()
{
    bool saved = false;
    try {
        saved = ReviseStoredTexts(FSession, FDataModule, FResultsPage->memDiag->toPlainText(),
                                  FResultsPage->memOBS->toPlainText());
    } catch (const std::exception& error) {
        Dialogs().Error(kErrorCaption, QString::fromUtf8(error.what()));
    }
    if (saved)
        Dialogs().Information(QStringLiteral("Polycyte"), QStringLiteral("Exame Salvo com Sucesso!"));
    RefreshResultsState();
}

bool TfrmExamination::StoredReportReady()
{
    if (!FSession.IsStored()) {
        Dialogs().Information(kInformationCaption, QStringLiteral("Salve o Exame Antes de Imprimir!"));
        return false;
    }
    if (!FSession.IsReview() && FSession.Generated() && !FSession.ResultsCurrent()) {
        Dialogs().Warning(QStringLiteral("AVISO"), kStaleResultsMessage);
        return false;
    }
    // What leaves the workstation is what the database holds: texts changed since the save (or, reviewing, since
    // the examination was opened) are saved first.
    if (TextsChangedSinceSave(FSession, FResultsPage->memDiag->toPlainText(), FResultsPage->memOBS->toPlainText())) {
        if (!Dialogs().Question(kAskCaption, QStringLiteral("O diagnóstico ou as observações foram alterados depois "
                                                            "de salvar o exame, e o relatório mostra o exame salvo.\n"
                                                            "Salvar o exame agora?")))
            return false;
        spb_Save_ExameClick();
        return !TextsChangedSinceSave(FSession, FResultsPage->memDiag->toPlainText(),
                                      FResultsPage->memOBS->toPlainText());
    }
    return true;
}

void TfrmExamination::spbPrintPreviewClick()
{
    if (!ActionAudit::Allowed(FDataModule, TRight::Report) || !StoredReportReady())
        return;
    try {
        const TStoredReport report = ReportArchive::Load(FDataModule, FSession.Exam().ID, QDateTime::currentDateTime());
        // From the preview on the report goes to the printer without another command of this window: it is
        // recorded as printed here.
        const TReportOf of{report.Exam.ID, report.Exam.PacienteID};
        if (!ActionAudit::Permit(FDataModule, std::nullopt,
                                 AuditEntry(QStringLiteral("imprimir"), QStringLiteral("EXAME"), of.exam, of.patient),
                                 QStringLiteral("Imprimir")))
            return;
        if (!report.Build.DensityPlotted)
            Dialogs().Information(kInformationCaption, kNoDensityMessage);
        FReport.reset();
        FReport = std::make_unique<TfrmReport>(report.Build.Content, this);
        connect(FReport.get(), &TfrmReport::SavePdfRequested, this,
                [this, of] { SaveReportPdf(&FReport->Content(), of); });
        FReport->Preview();
    } catch (const std::exception&) {
        Dialogs().Error(kErrorCaption, kReportFailure + SupportPhone());
    }
}

void TfrmExamination::spbSaveDicomClick()
{
    // Only a stored examination goes out: the object is made from what the database holds.
    if (ActionAudit::Allowed(FDataModule, TRight::Report) && StoredReportReady())
        ArchiveCommands::SaveDicom(FDataModule, FSession.Exam().ID);
}

void TfrmExamination::spbSendPacsClick()
{
    if (ActionAudit::Allowed(FDataModule, TRight::Report) && StoredReportReady())
        ArchiveCommands::SendToPacs(this, FDataModule, FSession.Exam().ID);
}

void TfrmExamination::spbSavePDFClick() { SaveReportPdf(nullptr, {}); }

void TfrmExamination::SaveReportPdf(const TReportContent* previewed, TReportOf of)
{
    // The preview's own command writes what the preview shows; the page's writes the stored examination now.
    if (!ActionAudit::Allowed(FDataModule, TRight::Report) || (!previewed && !StoredReportReady()))
        return;
    const QString folder = ChoosePdfFolder();
    if (folder.isEmpty())
        return;
    try {
        // A preview may be of the examination before "Outro olho": its file is named after its own content.
        TReportContent content;
        if (previewed) {
            content = *previewed;
        } else {
            const TStoredReport report =
                ReportArchive::Load(FDataModule, FSession.Exam().ID, QDateTime::currentDateTime());
            content = report.Build.Content;
            of = {report.Exam.ID, report.Exam.PacienteID};
        }
        const QString path = QDir(folder).filePath(ReportFileName(content));
        if (!ActionAudit::Permit(FDataModule, std::nullopt,
                                 AuditEntry(QStringLiteral("pdf"), QStringLiteral("EXAME"), of.exam, of.patient,
                                            QDir::toNativeSeparators(path)),
                                 QStringLiteral("Salvar PDF")))
            return;
        if (const QString error = WriteReportPdf(content, path); !error.isEmpty()) {
            Dialogs().Error(kErrorCaption, error);
            return;
        }
        if (IniSettings)
            IniSettings->SetReportFolder(folder);
        Dialogs().Information(kInformationCaption,
                              QStringLiteral("Relatório gravado em ") + QDir::toNativeSeparators(path));
    } catch (const std::exception&) {
        Dialogs().Error(kErrorCaption, kReportFailure + SupportPhone());
    }
}
