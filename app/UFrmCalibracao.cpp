/*
 * Shows the main camera's live picture, freezes one frame over it on request, lets the operator
 * drag a rectangle on that frame and writes the resulting calibration factor to the settings.
 * FCapture decides the capture button's caption and when to ask for a frame, and tmrCalibration
 * polls the grabber every 10 ms until a frame is ready or FCapture gives up. A selection editor
 * made over the frozen picture gets the view's mouse events, and tmrReadValues copies its width
 * and area into FFigures every 500 ms; the accept button checks and saves those figures. The
 * grabber lives from the first show until close or destruction.
 */
#include "UFrmCalibracao.h"

#include "Dialogs.h"
#include "ErrorReport.h"
#include "FrameView.h"
#include "PolycyteError.h"
#include "UBIniSettings.h"
#include "UBTImageEditor.h"
#include "UBVideoGrabber_Espec_C.h"
#include "WindowLook.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The grabber and the still view share this size and the panel's top-left corner, so a point in
// the view is the same pixel of the grabbed frame.
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;

// Each fragment becomes one line of the memo, with its trailing space kept, joined by newlines in
// BuildToolsColumn.
const char* const kInstructions[] = {
    "A calibração consiste na ",
    "medição de uma região da ",
    "imagem em que, uma figura ",
    "geométrica de dimensões ",
    "conhecidas, deve ser ",
    "selecionada.",
    "As dimensões ",
    "da região selecionada ",
    "devem ser iguais às ",
    "informadas no manual de ",
    "instruções.",
    "As informações de sua ",
    "seleção bem como a área ",
    "selecionada são exibidas no ",
    "painel \"Ferramentas\".",
    "Ao final clique em \"Aceitar ",
    "calibração\" ou feche a tela ",
    "de calibração para ignorar a ",
    "operação.",
};

// The button has no parent; the layout it joins reparents it. The minimum width keeps the buttons
// of both columns equal.
QToolButton* Button(const char* name, const QString& caption, const QString& hint = QString())
{
    auto* button = new QToolButton;
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setToolTip(hint);
    button->setMinimumWidth(150);
    return button;
}

} // namespace

// The signals are connected only after both columns are built, since the columns create the
// buttons and the view used here.
TfrmCalibration::TfrmCalibration(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmCalibration"));
    setWindowTitle(QStringLiteral("Calibração"));
    ApplyWindowLook(this);

    tmrCalibration = new QTimer(this);
    tmrCalibration->setObjectName(QStringLiteral("tmrCalibration"));
    // Poll period while a frame is awaited; FFrameWait measures the whole wait that FCapture.Tick
    // judges.
    tmrCalibration->setInterval(10);
    tmrReadValues = new QTimer(this);
    tmrReadValues->setObjectName(QStringLiteral("tmrReadValues"));
    // Period of the selection readings once "Fazer seleção" has been clicked.
    tmrReadValues->setInterval(500);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(BuildPictureColumn());
    layout->addWidget(BuildToolsColumn());

    connect(spbCapture, &QToolButton::clicked, this, Guarded([this] { spbCaptureClick(); }));
    connect(spbMeasure, &QToolButton::clicked, this, Guarded([this] { spbMeasureClick(); }));
    connect(spbAcceptCalibration, &QToolButton::clicked, this, Guarded([this] { spbAcceptCalibrationClick(); }));
    connect(tmrCalibration, &QTimer::timeout, this, Guarded([this] { tmrCalibrationTimer(); }));
    connect(tmrReadValues, &QTimer::timeout, this, Guarded([this] { tmrReadValuesTimer(); }));
    connect(imgCalibration, &TFrameView::MousePressed, this,
            Guarded([this](Qt::MouseButton button, QPoint position, Qt::KeyboardModifiers) {
                imgCalibrationMouseDown(button, position);
            }));
    connect(imgCalibration, &TFrameView::MouseMoved, this,
            Guarded([this](QPoint position, Qt::MouseButtons) { imgCalibrationMouseMove(position); }));
    connect(imgCalibration, &TFrameView::MouseReleased, this,
            Guarded([this](Qt::MouseButton button, QPoint position) { imgCalibrationMouseUp(button, position); }));
}

// Stops the timers and the grabber even when the window goes without a close event.
TfrmCalibration::~TfrmCalibration() { StopCamera(); }

QWidget* TfrmCalibration::BuildPictureColumn()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->addWidget(SectionHeading(QStringLiteral("Calibração")));
    pnlCalibration = new QWidget;
    pnlCalibration->setObjectName(QStringLiteral("pnlCalibration"));
    pnlCalibration->setFixedSize(646, 489);
    // The still image lies over the live picture, at scale 1 from the panel's top-left corner, where the
    // grabber places the live picture too.
    imgCalibration = new TFrameView(TFrameView::TScaling::OneToOne, pnlCalibration);
    imgCalibration->setObjectName(QStringLiteral("imgCalibration"));
    imgCalibration->setGeometry(0, 0, kPictureWidth, kPictureHeight);
    // Hidden until a frame is frozen, so the live picture shows through.
    imgCalibration->hide();
    layout->addWidget(pnlCalibration);
    spbCapture = Button("spbCapture", QStringLiteral("Captura"), QStringLiteral("Capturar imagem"));
    layout->addWidget(spbCapture, 0, Qt::AlignLeft);
    layout->addStretch();
    return column;
}

QWidget* TfrmCalibration::BuildToolsColumn()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->addWidget(SectionHeading(QStringLiteral("Instruções")));
    auto* instructions = new QPlainTextEdit;
    instructions->setObjectName(QStringLiteral("memInstructions"));
    instructions->setReadOnly(true);
    QStringList lines;
    for (const char* line : kInstructions)
        lines << QString::fromUtf8(line);
    instructions->setPlainText(lines.join(QLatin1Char('\n')));
    // One line each, as written: the memo is as wide as its longest line.
    instructions->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Memo width = widest line + both frame widths + scroll bar width + 12. With a widest line of
    // 180 px, a 1 px frame and a 16 px bar, that is 180 + 2 + 16 + 12 = 210 px.
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, instructions->fontMetrics().horizontalAdvance(line));
    instructions->setMinimumWidth(widest + 2 * instructions->frameWidth() +
                                  instructions->verticalScrollBar()->sizeHint().width() + 12);
    layout->addWidget(instructions, 1);

    layout->addWidget(SectionHeading(QStringLiteral("Ferramentas")));
    spbMeasure = Button("spbMeasure", QStringLiteral("Fazer seleção "));
    // Enabled by ShowCaptureState only while FCapture allows a selection.
    spbMeasure->setEnabled(false);
    layout->addWidget(spbMeasure);

    auto* dimensions = new QGroupBox(QStringLiteral(" Dimensões da seleção "));
    dimensions->setObjectName(QStringLiteral("gpbDimensions"));
    auto* grid = new QGridLayout(dimensions);
    lblAreaValue = new QLabel(QStringLiteral("-"));
    lblAreaValue->setObjectName(QStringLiteral("lblAreaValue"));
    lblFactorValue = new QLabel(QStringLiteral("-"));
    lblFactorValue->setObjectName(QStringLiteral("lblFactorValue"));
    grid->addWidget(new QLabel(QStringLiteral("Área (mm²):")), 0, 0);
    grid->addWidget(lblAreaValue, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Fator calib.:")), 1, 0);
    grid->addWidget(lblFactorValue, 1, 1);
    layout->addWidget(dimensions);

    spbAcceptCalibration = Button("spbAcceptCalibration", QStringLiteral("Aceitar calibração"),
                                  QStringLiteral("Usar imagem nos cálculos do relatório"));
    // Enabled by the first reading of the selection.
    spbAcceptCalibration->setEnabled(false);
    layout->addWidget(spbAcceptCalibration);
    layout->addStretch();
    return column;
}

// FormShow runs only on the first show, so a later show does not make a second grabber.
void TfrmCalibration::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!FShown) {
        FShown = true;
        Guarded([this] { FormShow(); })();
    }
}

// StopCamera first drops any grabber left over. The new grabber draws into the panel after the
// still view was created, so raise puts the view back on top.
void TfrmCalibration::FormShow()
{
    StopCamera();
    FGrabber =
        std::make_unique<TVGrabber_Espec_C>(pnlCalibration, kPictureWidth, kPictureHeight, 0, 0, 100, false, false);
    imgCalibration->raise();
}

void TfrmCalibration::closeEvent(QCloseEvent* event)
{
    StopCamera();
    QWidget::closeEvent(event);
}

// The timers stop before the grabber goes, so no tick reaches a grabber being dropped; a second
// call finds FGrabber null and only stops the timers again.
void TfrmCalibration::StopCamera()
{
    tmrCalibration->stop();
    tmrReadValues->stop();
    if (FGrabber) {
        FGrabber->Stop();
        FGrabber.reset();
    }
}

void TfrmCalibration::ShowCaptureState()
{
    spbCapture->setText(FCapture.Caption());
    spbMeasure->setEnabled(FCapture.CanSelect());
}

// Does nothing without a grabber. FCapture.Click chooses between asking for a frame, which
// restarts the wait clock and the poll, and going back to the live picture.
void TfrmCalibration::spbCaptureClick()
{
    if (!FGrabber)
        return;
    if (FCapture.Click() == TCalibrationCapture::TClickAction::RequestFrame) {
        FGrabber->StartGrab(false);
        FFrameWait.start();
        tmrCalibration->start();
    } else {
        // A frame still awaited is not wanted any more: it would freeze a picture the operator left.
        tmrCalibration->stop();
        imgCalibration->hide();
        FGrabber->SetVisible(true);
        FGrabber->ResumePreview();
    }
    ShowCaptureState();
}

// FCapture.Tick gets the ready flag and the milliseconds since the request. Wait returns before
// the buttons are refreshed; Freeze shows the frame; GiveUp stops polling and warns.
void TfrmCalibration::tmrCalibrationTimer()
{
    if (!FGrabber)
        return;
    switch (FCapture.Tick(FGrabber->IsFrameReady(), FFrameWait.elapsed())) {
    case TCalibrationCapture::TTickAction::Wait:
        imgCalibration->hide();
        return;
    case TCalibrationCapture::TTickAction::Freeze: {
        tmrCalibration->stop();
        const QImage frame = FGrabber->GetGrabbedFrame();
        // Cleared so that the next request waits for a new frame instead of taking this one again.
        FGrabber->SetFrameReady(false);
        // A selection editor keeps a copy of the picture it was made over and puts it back at each press:
        // over a new frame it would bring the old one back, so the next selection starts a new editor.
        FEditor.reset();
        imgCalibration->SetPicture(frame);
        imgCalibration->show();
        imgCalibration->raise();
        // Pausing and hiding the preview leaves only the still frame on the panel.
        FGrabber->PausePreview();
        FGrabber->SetVisible(false);
        break;
    }
    case TCalibrationCapture::TTickAction::GiveUp:
        tmrCalibration->stop();
        // The button caption and selection state are brought up to date before the warning opens.
        ShowCaptureState();
        Dialogs().Warning(QStringLiteral("AVISO"),
                          QStringLiteral("A câmera principal não enviou nenhuma imagem.\nVerifique se ela está ligada "
                                         "e conectada e clique em \"Capturar\" para tentar de novo, ou feche a tela "
                                         "de calibração."));
        return;
    }
    ShowCaptureState();
}

// The editor is made on demand over the view's editable picture, and kept across clicks until a
// new frame resets it; start restarts the readings if they already run.
void TfrmCalibration::spbMeasureClick()
{
    if (!FEditor)
        FEditor = std::make_unique<TBImage32Editor>(imgCalibration->EditablePicture(), TShapeMode::Rectangle);
    tmrReadValues->start();
}

// Only the left button starts a selection; update repaints the view with the editor's drawing.
void TfrmCalibration::imgCalibrationMouseDown(Qt::MouseButton button, QPoint position)
{
    if (!FEditor || button != Qt::LeftButton)
        return;
    FEditor->MouseDown(position.x(), position.y());
    imgCalibration->update();
}

// Moves count only during a drag, whatever buttons the event reports.
void TfrmCalibration::imgCalibrationMouseMove(QPoint position)
{
    if (!FEditor || !FEditor->Dragging())
        return;
    FEditor->MouseMove(position.x(), position.y());
    imgCalibration->update();
}

void TfrmCalibration::imgCalibrationMouseUp(Qt::MouseButton button, QPoint position)
{
    if (!FEditor || button != Qt::LeftButton)
        return;
    FEditor->MouseUp(position.x(), position.y());
}

// Each reading replaces FFigures and both labels, and enables accept even before any rectangle is
// drawn; CalibrationRefusal judges the figures when the button is clicked.
void TfrmCalibration::tmrReadValuesTimer()
{
    if (!FEditor)
        return;
    FFigures = CalibrationFigures(FEditor->SelectionWidth(), FEditor->SelectionArea());
    lblAreaValue->setText(CalibrationAreaText(FFigures));
    lblFactorValue->setText(CalibrationFactorText(FFigures));
    spbAcceptCalibration->setEnabled(true);
}

// An empty refusal means the figures can be written. Without settings, an EPolycyteError is thrown
// before anything is written.
void TfrmCalibration::spbAcceptCalibrationClick()
{
    // The factor written is the one on show, whatever the rectangle has become since the last reading.
    const QString refusal = CalibrationRefusal(FFigures);
    if (!refusal.isEmpty()) {
        Dialogs().Warning(QStringLiteral("AVISO"), refusal);
        return;
    }
    if (!IniSettings)
        throw EPolycyteError(QStringLiteral("As configurações não foram carregadas: o fator de calibração não pode "
                                            "ser gravado."));
    // Stopping the readings keeps the labels at the factor just written until the next "Fazer
    // seleção".
    tmrReadValues->stop();
    IniSettings->SetPixelToMM(FFigures.Factor);
}
