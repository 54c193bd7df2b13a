/*
 * Runs the page where the operator steps through the captured frames, selects the region with
 * cells, picks the detection sensitivity and drags a pachymetry measure. Attach must supply the
 * session and the analysis before the frame-dependent calls; AttachScorer is optional and adds the
 * sharpness figures. Each move goes through FNavigation, whose result reaches Navigated, and a
 * move redraws everything through ShowCurrent: frame picture, analysis drawing if any, small
 * views, information line, sensitivity button and go-to field. Mouse events on the large view pass
 * through FSelection, whose corners or drag go to FAnalysis; AfterAnalysis then picks the picture
 * and emits FrameAnalysed on success.
 */
#include "CapturedFramesPage.h"

#include "CaptureController.h"
#include "Dialogs.h"
#include "ExamAnalysis.h"
#include "ExamSession.h"
#include "FrameInformation.h"
#include "FrameScorer.h"
#include "FrameView.h"
#include "NumberFormat.h"
#include "UBIniSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Caption of the error box that Guarded shows.
const QString kErrorCaption = QStringLiteral("ERRO");
const QString kTracedBordersHint =
    QStringLiteral("Desenhar em azul-claro as bordas das células traçadas na imagem, além do contorno das células");

// Makes an empty, named label that a Show method fills in later.
QLabel* Value(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// Unlike the capture page's helper, this keeps the default tool-button style.
QToolButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& hint = {})
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setToolTip(hint);
    return button;
}

// The previous and next views stretch their frame into 160 x 120, where the large view keeps
// pixels one to one.
TFrameView* SmallView(QWidget* parent, const char* name)
{
    auto* view = new TFrameView(TFrameView::TScaling::Stretch, parent);
    view->setObjectName(QLatin1String(name));
    view->setFixedSize(160, 120);
    return view;
}

// Runs one step of the navigation; an unexpected error is reported with the routine's name.
template <typename TStep>
void Guarded(const char* routine, TStep step)
{
    // Only std::exception and its kinds are caught; the box names the routine, for example "Erro
    // irrecuperável em 'TfrmExamination.GoToFirstFrame'", and any other throw passes on.
    try {
        step();
    } catch (const std::exception&) {
        Dialogs().Error(kErrorCaption, QStringLiteral("Erro irrecuperável em 'TfrmExamination.") +
                                           QLatin1String(routine) + QStringLiteral("'"));
    }
}

const QString kInstructions = QStringLiteral(
    "Use os botões de navegação, as setas do teclado, as imagens pequenas ou o campo \"Ir para\" para percorrer "
    "as imagens capturadas. Arraste o mouse com o botão esquerdo sobre a imagem para selecionar a região com "
    "células (ou clique com \"Tamanho Predefinido\" escolhido). Escolha a sensibilidade de detecção antes ou "
    "depois da seleção. Arraste com o botão direito entre as duas bordas da córnea para medir a paquimetria.");

} // namespace

// Builds the widgets, lays them out and connects every handler; nothing is shown until Attach and
// Enter.
TCapturedFramesPage::TCapturedFramesPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tbsCapturedFrames"));
    auto* title = new QLabel(QStringLiteral("Seleção de região"), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto* instructions = new QLabel(kInstructions, this);
    instructions->setWordWrap(true);
    lblImgActual = Value(this, "lblImgActual");
    lblImgActual->setText(FrameCounterText(0, 0));
    // One-to-one scaling keeps view coordinates equal to frame pixels, so the selected corners and
    // the pachymetry drag can be passed on unchanged.
    imgActual = new TFrameView(TFrameView::TScaling::OneToOne, this);
    imgActual->setObjectName(QStringLiteral("imgActual"));
    imgActual->setFixedSize(kSelectionViewSize);
    // The predefined rectangle follows the pointer without a button held.
    imgActual->setMouseTracking(true);
    imgPrevious = SmallView(this, "imgPrevious");
    imgNext = SmallView(this, "imgNext");
    lblInfoId = Value(this, "lblInfoId");
    lblInfoArea = Value(this, "lblInfoArea");
    lblInfoDimension = Value(this, "lblInfoDimension");
    lblInfoPach = Value(this, "lblInfoPach");
    lblInfoFix = Value(this, "lblInfoFix");

    spbGoToFirstFrame = Button(this, "spbGoToFirstFrame", QStringLiteral("Primeira Imagem"),
                               QStringLiteral("Ir para a primeira imagem"));
    spbGoToPreviousFrame = Button(this, "spbGoToPreviousFrame", QStringLiteral("Imagem Anterior"),
                                  QStringLiteral("Ir para a imagem anterior"));
    spbGoToNextFrame = Button(this, "spbGoToNextFrame", QStringLiteral("Próxima Imagem"),
                              QStringLiteral("Ir para a próxima imagem"));
    spbGoToLastFrame = Button(this, "spbGoToLastFrame", QStringLiteral("Última Imagem"),
                              QStringLiteral("Ir para a última imagem"));
    edtGoToImg2 = new QLineEdit(this);
    edtGoToImg2->setObjectName(QStringLiteral("edtGoToImg2"));
    edtGoToImg2->setMaximumWidth(60);

    spbHighSensibility = Button(this, "spbHighSensibility", QStringLiteral("Alta"),
                                QStringLiteral("Determina alta sensibilidade de detecção das células"));
    spbNormalSensibility = Button(this, "spbNormalSensibility", QStringLiteral("Normal"),
                                  QStringLiteral("Determina sensibilidade normal de detecção das células"));
    spbLowSensibility = Button(this, "spbLowSensibility", QStringLiteral("Baixa"),
                               QStringLiteral("Determina baixa sensibilidade de detecção das células"));
    // The group keeps the three sensitivity buttons exclusive, and the filter on each lets
    // eventFilter swap the explanation as the pointer enters or leaves.
    FSensitivityGroup = new QButtonGroup(this);
    for (QToolButton* b : {spbHighSensibility, spbNormalSensibility, spbLowSensibility}) {
        b->setCheckable(true);
        FSensitivityGroup->addButton(b);
        b->installEventFilter(this);
    }
    // Normal is pressed and explained at start; ShowCurrent later presses the level stored for the
    // frame shown.
    spbNormalSensibility->setChecked(true);
    lblSensibilityInfo = Value(this, "lblSensibilityInfo");
    lblSensibilityInfo->setWordWrap(true);
    lblSensibilityInfo->setText(SensitivityExplanation(TSensitivityLevel::Normal));

    btnPredefinedYes = Button(this, "btnPredefinedYes", QStringLiteral("Sim"));
    btnPredefinedNo = Button(this, "btnPredefinedNo", QStringLiteral("Não"));
    auto* predefinedGroup = new QButtonGroup(this);
    for (QToolButton* b : {btnPredefinedYes, btnPredefinedNo}) {
        b->setCheckable(true);
        predefinedGroup->addButton(b);
    }
    // No predefined size is the starting mode.
    btnPredefinedNo->setChecked(true);

    btnAvanc2 = new QPushButton(QStringLiteral("Avançar"), this);
    btnAvanc2->setObjectName(QStringLiteral("btnAvanc2"));
    btnAvanc2->setEnabled(false);
    btnSaveImg = new QPushButton(QStringLiteral("salvar img"), this);
    btnSaveImg->setObjectName(QStringLiteral("btnSaveImg"));
    // The save and load controls are created but hidden.
    btnSaveImg->setVisible(false);
    spbLoadImg = Button(this, "spbLoadImg", QStringLiteral("..."));
    spbLoadImg->setVisible(false);

    // Layout: the frame with its counter and information line on the left, the small views and the groups
    // on the right.
    auto* info = new QHBoxLayout;
    // The captions hold characters such as ² and µ, so they are read as UTF-8 rather than Latin-1.
    const std::pair<const char*, QLabel*> fields[] = {
        {"ID:", lblInfoId},
        {"Área sel. (mm²):", lblInfoArea},
        {"Dimensão sel. (l x h - mm):", lblInfoDimension},
        {"Paquimetria (µm):", lblInfoPach},
        {"Fix:", lblInfoFix},
    };
    for (const auto& [caption, value] : fields) {
        info->addWidget(new QLabel(QString::fromUtf8(caption), this));
        info->addWidget(value);
        info->addSpacing(12);
    }
    info->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(title);
    left->addWidget(instructions);
    left->addWidget(lblImgActual);
    left->addWidget(imgActual);
    left->addLayout(info);
    left->addStretch();

    auto* navigation = new QGroupBox(QStringLiteral("Navegação"), this);
    auto* navigationLayout = new QGridLayout(navigation);
    navigationLayout->addWidget(spbGoToFirstFrame, 0, 0);
    navigationLayout->addWidget(spbGoToPreviousFrame, 0, 1);
    navigationLayout->addWidget(spbGoToNextFrame, 0, 2);
    navigationLayout->addWidget(spbGoToLastFrame, 0, 3);
    navigationLayout->addWidget(new QLabel(QStringLiteral("Ir para"), navigation), 1, 0);
    navigationLayout->addWidget(edtGoToImg2, 1, 1);
    auto* sensitivity = new QGroupBox(QStringLiteral("Sensibilidade"), this);
    auto* sensitivityLayout = new QGridLayout(sensitivity);
    sensitivityLayout->addWidget(spbHighSensibility, 0, 0);
    sensitivityLayout->addWidget(spbNormalSensibility, 0, 1);
    sensitivityLayout->addWidget(spbLowSensibility, 0, 2);
    sensitivityLayout->addWidget(lblSensibilityInfo, 1, 0, 1, 3);
    auto* predefined = new QGroupBox(QStringLiteral("Tamanho Predefinido"), this);
    auto* predefinedLayout = new QHBoxLayout(predefined);
    predefinedLayout->addWidget(btnPredefinedYes);
    predefinedLayout->addWidget(btnPredefinedNo);
    // The group boxes are watched too, so entering one from outside restores the pressed level's
    // explanation.
    FGroups = {navigation, sensitivity, predefined};
    for (QGroupBox* group : FGroups)
        group->installEventFilter(this);

    lblQuality = Value(this, "lblQuality");
    lblQuality->setText(QStringLiteral("Nitidez: —"));
    spbNextSharpest = Button(this, "spbNextSharpest", QStringLiteral("Próxima mais nítida"),
                             QStringLiteral("Ir para a próxima imagem em ordem de nitidez"));
    spbAnalyseSharpest = Button(this, "spbAnalyseSharpest", QStringLiteral("Analisar as melhores"),
                                QStringLiteral("Analisar as imagens mais nítidas numa região do tamanho predefinido"));
    // Both sharpness buttons stay off until ShowQuality finds scored frames.
    spbNextSharpest->setEnabled(false);
    spbAnalyseSharpest->setEnabled(false);
    auto* sharpest = new QGroupBox(QStringLiteral("Imagens mais nítidas"), this);
    auto* sharpestLayout = new QGridLayout(sharpest);
    sharpestLayout->addWidget(lblQuality, 0, 0, 1, 2);
    sharpestLayout->addWidget(spbNextSharpest, 1, 0);
    sharpestLayout->addWidget(spbAnalyseSharpest, 1, 1);

    chkTracedBorders = new QCheckBox(QStringLiteral("Bordas traçadas"), this);
    chkTracedBorders->setObjectName(QStringLiteral("chkTracedBorders"));
    chkTracedBorders->setToolTip(kTracedBordersHint);

    auto* right = new QVBoxLayout;
    auto* views = new QHBoxLayout;
    views->addWidget(imgPrevious);
    views->addWidget(imgNext);
    right->addLayout(views);
    right->addWidget(navigation);
    right->addWidget(sensitivity);
    right->addWidget(predefined);
    right->addWidget(sharpest);
    right->addWidget(chkTracedBorders);
    right->addStretch();

    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto* page = new QVBoxLayout(this);
    page->addLayout(columns, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnSaveImg);
    bottom->addWidget(spbLoadImg);
    bottom->addStretch();
    bottom->addWidget(btnAvanc2);
    page->addLayout(bottom);

    connect(imgActual, &TFrameView::MousePressed, this,
            [this](Qt::MouseButton button, QPoint p, Qt::KeyboardModifiers) { imgActualMouseDown(button, p); });
    connect(chkTracedBorders, &QCheckBox::toggled, this, &TCapturedFramesPage::chkTracedBordersClick);
    connect(imgActual, &TFrameView::MouseMoved, this, &TCapturedFramesPage::imgActualMouseMove);
    connect(imgActual, &TFrameView::MouseReleased, this, &TCapturedFramesPage::imgActualMouseUp);
    connect(imgPrevious, &TFrameView::Clicked, this, &TCapturedFramesPage::imgPreviousClick);
    connect(spbNextSharpest, &QToolButton::clicked, this, &TCapturedFramesPage::spbNextSharpestClick);
    connect(spbAnalyseSharpest, &QToolButton::clicked, this, &TCapturedFramesPage::spbAnalyseSharpestClick);
    connect(imgNext, &TFrameView::Clicked, this, &TCapturedFramesPage::imgNextClick);
    connect(spbGoToFirstFrame, &QToolButton::clicked, this, &TCapturedFramesPage::spbGoToFirstFrameClick);
    connect(spbGoToPreviousFrame, &QToolButton::clicked, this, &TCapturedFramesPage::spbPreviousClick);
    connect(spbGoToNextFrame, &QToolButton::clicked, this, &TCapturedFramesPage::spbNextClick);
    connect(spbGoToLastFrame, &QToolButton::clicked, this, &TCapturedFramesPage::spbGoToLastFrameClick);
    // textChanged fires on every keystroke, so typing "12" can move first to frame 1 and then to
    // frame 12.
    connect(edtGoToImg2, &QLineEdit::textChanged, this, &TCapturedFramesPage::edtGoToImg2Change);
    connect(spbHighSensibility, &QToolButton::clicked, this, &TCapturedFramesPage::spbHighSensibilityClick);
    connect(spbNormalSensibility, &QToolButton::clicked, this, &TCapturedFramesPage::spbNormalSensibilityClick);
    connect(spbLowSensibility, &QToolButton::clicked, this, &TCapturedFramesPage::spbLowSensibilityClick);
    connect(btnPredefinedYes, &QToolButton::clicked, this, &TCapturedFramesPage::btnPredefinedYesClick);
    connect(btnPredefinedNo, &QToolButton::clicked, this, &TCapturedFramesPage::btnPredefinedNoClick);
}

// Keeps references only; the session and analysis must outlive the page, and nothing here takes
// ownership.
void TCapturedFramesPage::Attach(TExamSession& session, TExamAnalysis& analysis)
{
    FSession = &session;
    FAnalysis = &analysis;
}

// False while no session is attached, so handlers that check it do nothing before Attach.
bool TCapturedFramesPage::HasFrames() const { return FSession && FSession->HasFrames(); }

int TCapturedFramesPage::FrameCount() const { return FSession ? FSession->FrameBuffer().FrameCount() : 0; }

// ---- Showing the current frame ----

void TCapturedFramesPage::Enter()
{
    // The signal blocker keeps chkTracedBordersClick from running, so syncing the box to the
    // analysis does not ask the analysis to change again.
    if (FAnalysis) {
        const QSignalBlocker blocker(chkTracedBorders);
        chkTracedBorders->setChecked(FAnalysis->TracedBordersShown());
    }
    // A band left from a former visit would belong to another picture, so it is dropped before
    // navigation and drawing.
    FSelection.Clear();
    FNavigation.Enter(FrameCount());
    ShowCurrent();
}

void TCapturedFramesPage::Reset()
{
    FSelection.Clear();
    FNavigation.Reset();
    ShowCurrent();
}

void TCapturedFramesPage::ShowLastFrame()
{
    FSelection.Clear();
    FNavigation.GoLast(FrameCount());
    ShowCurrent();
}

void TCapturedFramesPage::ShowFramePicture()
{
    const int current = CurrentFrame();
    // A current frame outside 0..count-1, such as -1 with no frames, shows an empty picture.
    imgActual->SetPicture(current >= 0 && current < FrameCount() ? FSession->FrameBuffer().Frame(current).Image
                                                                 : QImage());
    // Dropping the kept analysis tells chkTracedBordersClick there is nothing to redraw over the
    // plain frame.
    FAnalysisPicture = QImage();
    // The band was drawn into the old picture by inversion; the selection learns it is gone and
    // must not be inverted back.
    FSelection.PictureReplaced();
}

void TCapturedFramesPage::ShowAnalysisPicture()
{
    // Only reached with FAnalysis set; the view is kept so a later traced-borders toggle can show
    // it again without a new drawing.
    FAnalysisPicture = FAnalysis->View();
    imgActual->SetPicture(FAnalysis->Shown(CurrentFrame(), FAnalysisPicture));
    FSelection.PictureReplaced();
}

void TCapturedFramesPage::chkTracedBordersClick(bool checked)
{
    if (!FAnalysis)
        return;
    FAnalysis->ShowTracedBorders(checked);
    // The analysis shown gets or loses the borders; nothing is drawn again, so nothing of the frame changes.
    if (!FAnalysisPicture.isNull() && CurrentFrame() >= 0) {
        imgActual->SetPicture(FAnalysis->Shown(CurrentFrame(), FAnalysisPicture));
        FSelection.PictureReplaced();
    }
}

void TCapturedFramesPage::ShowInformation()
{
    // Without a session the information stays empty; without an analysis the scale passed is 0.0.
    const TFrameInformation info = FSession ? FrameInformation(FSession->FrameBuffer(), CurrentFrame(),
                                                               FAnalysis ? FAnalysis->PixelToMM() : 0.0)
                                            : TFrameInformation{};
    lblImgActual->setText(FrameCounterText(CurrentFrame(), FrameCount()));
    lblInfoId->setText(info.Id);
    lblInfoArea->setText(info.Area);
    lblInfoDimension->setText(info.Dimension);
    lblInfoPach->setText(info.Pachymetry);
    lblInfoFix->setText(info.Fixation);
    ShowQuality();
}

// ---- The sharpest frames ----

void TCapturedFramesPage::AttachScorer(TFrameScorer& scorer)
{
    FScorer = &scorer;
    // Each finished score refreshes the quality line and buttons, whichever frame was scored.
    connect(&scorer, &TFrameScorer::Scored, this, [this](int) { ShowQuality(); });
}

void TCapturedFramesPage::ShowQuality()
{
    const int current = CurrentFrame();
    const std::optional<TFrameQuality> quality = FScorer ? FScorer->Quality(current) : std::nullopt;
    const std::vector<int> order = FScorer ? FScorer->SharpestFirst() : std::vector<int>{};
    if (quality) {
        // With a score, the line reads like "Nitidez: 12,3 (2ª de 150)": the score with one
        // decimal, the frame's rank and the number of frames in the sharpness order.
        lblQuality->setText(QStringLiteral("Nitidez: %1 (%2ª de %3)")
                                .arg(NumberFormat::FormatFloat(QStringLiteral("0.0"), quality->Score))
                                .arg(*FScorer->Rank(current))
                                .arg(order.size()));
    } else {
        // A shown frame without a score yet reads as being assessed while a scorer exists; with no
        // scorer or no frame, a dash.
        lblQuality->setText(current >= 0 && FScorer ? QStringLiteral("Nitidez: avaliando…")
                                                    : QStringLiteral("Nitidez: —"));
    }
    spbNextSharpest->setEnabled(!order.empty());
    // The best frames are chosen among all of them, so only once every frame has its figure.
    spbAnalyseSharpest->setEnabled(!order.empty() && !FScorer->Busy());
}

void TCapturedFramesPage::spbNextSharpestClick()
{
    if (!FScorer)
        return;
    // The order lists frame indices, sharpest first.
    const std::vector<int> order = FScorer->SharpestFirst();
    if (order.empty())
        return;
    const auto at = std::find(order.begin(), order.end(), CurrentFrame());
    // Steps to the next frame in sharpness order and wraps to the sharpest: with order 7, 2, 9,
    // frame 2 goes to 9 and frame 9 back to 7; a frame not in the order also goes to 7.
    const int next = at == order.end() || at + 1 == order.end() ? order.front() : *(at + 1);
    FSelection.Clear();
    // GoTo takes a 1-based number, hence next + 1; the frame count serves as both count and limit.
    Navigated(FNavigation.GoTo(next + 1, FrameCount(), FrameCount()));
}

int TCapturedFramesPage::AnalyseSharpest(int bestFrames)
{
    // Returns 0 and does nothing while any frame is still being scored, or without scorer or
    // analysis.
    if (!FScorer || !FAnalysis || FScorer->Busy())
        return 0;
    const std::vector<TSharpRegion> regions = SharpestRegions(*FScorer, bestFrames);
    int analysed = 0;
    for (const TSharpRegion& region : regions) {
        // A frame the operator has analysed already keeps its region and edits.
        if (FAnalysis->IsAnalysed(region.Frame))
            continue;
        // Only a region whose analysis reports Analysed is counted; other outcomes are skipped
        // silently.
        if (FAnalysis->SelectRegion(region.Frame, region.Start, region.End).Analysis == TAnalysisResult::Analysed)
            ++analysed;
    }
    if (!regions.empty()) {
        FSelection.Clear();
        // The page moves to the first returned region's frame even when none of them was newly
        // analysed.
        Navigated(FNavigation.GoTo(regions.front().Frame + 1, FrameCount(), FrameCount()));
    }
    // One signal covers the whole batch, however many frames were analysed.
    if (analysed > 0)
        emit FrameAnalysed();
    return analysed;
}

// Without loaded ini settings, three best frames are taken.
void TCapturedFramesPage::spbAnalyseSharpestClick() { AnalyseSharpest(IniSettings ? IniSettings->GetBestFrames() : 3); }

void TCapturedFramesPage::ShowCurrent()
{
    ShowFramePicture();
    const int current = CurrentFrame();
    const int count = FrameCount();
    // The plain frame is drawn first; if the analysis draws something for review of this frame,
    // its picture replaces it.
    if (current >= 0 && FAnalysis && FAnalysis->DrawForReview(current) != TRedrawResult::NotDrawn)
        ShowAnalysisPicture();
    const auto small = [&](TFrameView* view, int frame) {
        // Out-of-range neighbours, such as none before the first frame, show an empty picture; the
        // tag still records the frame asked for.
        view->SetPicture(frame >= 0 && frame < count ? FSession->FrameBuffer().Frame(frame).Image : QImage());
        view->SetTag(frame);
    };
    small(imgPrevious, FNavigation.PreviousFrame());
    small(imgNext, FNavigation.NextFrame());
    ShowInformation();
    if (current >= 0)
        PressSensitivityButton(SensitivityLevelOf(FSession->FrameBuffer().GetSensitivity(current)));
    // "Ir para" names the frame shown, unless the operator is typing in it.
    if (!edtGoToImg2->hasFocus()) {
        // Blocking keeps this text change from reaching edtGoToImg2Change and navigating again.
        const QSignalBlocker blocker(edtGoToImg2);
        edtGoToImg2->setText(current >= 0 ? QString::number(current + 1) : QString());
    }
}

void TCapturedFramesPage::Navigated(TNavigation result)
{
    // A navigation with no frames warns; any result other than Moved leaves the picture and
    // selection display untouched.
    if (result == TNavigation::NoFrames)
        Dialogs().Warning(QStringLiteral("AVISO"), kNoFramesMessage);
    if (result == TNavigation::Moved)
        ShowCurrent();
}

// ---- Navigation ----

void TCapturedFramesPage::spbGoToFirstFrameClick()
{
    Guarded("GoToFirstFrame", [this] {
        FSelection.Clear();
        Navigated(FNavigation.GoFirst(FrameCount()));
    });
}

void TCapturedFramesPage::spbGoToLastFrameClick()
{
    Guarded("GoToLastFrame", [this] {
        FSelection.Clear();
        Navigated(FNavigation.GoLast(FrameCount()));
    });
}

void TCapturedFramesPage::spbNextClick()
{
    // Every move clears the selection first, since a band belongs to the picture it was drawn on.
    FSelection.Clear();
    Navigated(FNavigation.GoNext(FrameCount()));
}

void TCapturedFramesPage::spbPreviousClick()
{
    FSelection.Clear();
    Navigated(FNavigation.GoPrevious(FrameCount()));
}

// The small views step as the buttons do, counter and drawing included: a counter left behind would name
// another frame than the one shown.
void TCapturedFramesPage::imgPreviousClick() { spbPreviousClick(); }

void TCapturedFramesPage::imgNextClick() { spbNextClick(); }

void TCapturedFramesPage::edtGoToImg2Change(const QString& text)
{
    // Text that gives no usable frame number is ignored, so a half-typed or empty field does not
    // move anything.
    const std::optional<int> k = GoToFieldNumber(text, FrameCount());
    if (!k)
        return;
    Guarded("GoToFrameNbr", [this, k] {
        FSelection.Clear();
        // The limit here is the configured maximum frame count, not the number of frames held,
        // unlike the sharpest-frame jumps.
        Navigated(FNavigation.GoTo(*k, FrameCount(), TCaptureSettings::FromIni().MaxFrames));
    });
}

// Returns true when the key was used; Up jumps to the last frame and Down to the first, and any
// other key is left for the caller.
bool TCapturedFramesPage::KeyDown(int key)
{
    switch (key) {
    case Qt::Key_Left:
        spbPreviousClick();
        return true;
    case Qt::Key_Right:
        spbNextClick();
        return true;
    case Qt::Key_Up:
        spbGoToLastFrameClick();
        return true;
    case Qt::Key_Down:
        spbGoToFirstFrameClick();
        return true;
    default:
        return false;
    }
}

// ---- Selection ----

void TCapturedFramesPage::imgActualMouseDown(Qt::MouseButton button, QPoint position)
{
    // Presses with no frames, or no frame shown, are ignored.
    if (!HasFrames() || CurrentFrame() < 0)
        return;
    if (button == Qt::LeftButton) {
        // A new left selection starts on the plain frame, so the band is inverted over raw pixels
        // rather than over an analysis drawing.
        ShowFramePicture();
        FSelection.LeftPress(position);
    } else if (button == Qt::RightButton) {
        // A right press starts the pachymetry drag and keeps whatever picture is shown.
        FSelection.RightPress(position);
    }
}

void TCapturedFramesPage::imgActualMouseMove(QPoint position, Qt::MouseButtons buttons)
{
    if (!HasFrames() || CurrentFrame() < 0)
        return;
    // The right-button flag tells the selection whether this drag is the pachymetry line or the
    // region rectangle.
    const TBandUpdate band = FSelection.Move(position, buttons.testFlag(Qt::RightButton));
    if (!band.Erase && !band.Draw)
        return;
    QImage& picture = imgActual->EditablePicture();
    // Inverting a rectangle twice restores it, so the old band is erased by inverting it again;
    // erasing before drawing keeps overlapping bands correct.
    if (band.Erase)
        InvertRectangle(picture, *band.Erase);
    if (band.Draw)
        InvertRectangle(picture, *band.Draw);
    // The picture was edited in place, so the view must be told to repaint.
    imgActual->update();
}

void TCapturedFramesPage::imgActualMouseUp(Qt::MouseButton button, QPoint position)
{
    // Buttons other than left and right end nothing and emit nothing.
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    const int current = CurrentFrame();
    if (HasFrames() && current >= 0) {
        if (button == Qt::LeftButton) {
            const TSelectionCorners corners = FSelection.LeftRelease(position);
            // The released corners go straight to the analysis for the frame shown; left selects a
            // region, right measures pachymetry between two x positions.
            AfterAnalysis(FAnalysis->SelectRegion(current, corners.Start, corners.End));
        } else {
            const TPachDrag drag = FSelection.RightRelease(position);
            AfterAnalysis(FAnalysis->MeasurePachymetry(current, drag.X1, drag.X2));
        }
        ShowInformation();
    }
    // SelectionReleased is emitted for every left or right release, even when no frame was shown.
    emit SelectionReleased();
}

void TCapturedFramesPage::AfterAnalysis(const TSelectionOutcome& outcome)
{
    // A drawn outcome shows the analysis; too few cells without a drawing goes back to the plain
    // frame, removing the band; any other case keeps the picture.
    if (outcome.Drawn) {
        ShowAnalysisPicture();
    } else if (outcome.Analysis == TAnalysisResult::TooFewCells) {
        ShowFramePicture();
    }
    if (outcome.Analysis == TAnalysisResult::Analysed)
        emit FrameAnalysed();
}

void TCapturedFramesPage::btnPredefinedYesClick()
{
    // Turning the predefined size on redraws the plain frame, which also drops any band or
    // analysis shown.
    FSelection.SetPredefined(true);
    if (HasFrames())
        ShowFramePicture();
}

void TCapturedFramesPage::btnPredefinedNoClick()
{
    FSelection.SetPredefined(false);
    // The rectangle that followed the pointer goes with the predefined size.
    if (HasFrames() && FSelection.BandShown())
        ShowFramePicture();
}

// ---- Sensitivity ----

QToolButton* TCapturedFramesPage::SensitivityButton(TSensitivityLevel level) const
{
    // Normal, and any value not listed, maps to the normal button.
    switch (level) {
    case TSensitivityLevel::High:
        return spbHighSensibility;
    case TSensitivityLevel::Low:
        return spbLowSensibility;
    case TSensitivityLevel::Normal:
        break;
    }
    return spbNormalSensibility;
}

void TCapturedFramesPage::PressSensitivityButton(TSensitivityLevel level)
{
    // The group unchecks the others; setChecked does not emit clicked, so ChooseSensitivity is not
    // run again.
    SensitivityButton(level)->setChecked(true);
    // Unless the pointer explains another button, the explanation is that of the button now pressed.
    if (!spbHighSensibility->underMouse() && !spbNormalSensibility->underMouse() && !spbLowSensibility->underMouse())
        ShowPressedExplanation();
}

void TCapturedFramesPage::ShowPressedExplanation()
{
    // Reads the pressed level from the buttons themselves; with none checked it falls back to
    // Normal.
    const TSensitivityLevel pressed = spbHighSensibility->isChecked()  ? TSensitivityLevel::High
                                      : spbLowSensibility->isChecked() ? TSensitivityLevel::Low
                                                                       : TSensitivityLevel::Normal;
    lblSensibilityInfo->setText(SensitivityExplanation(pressed));
}

void TCapturedFramesPage::ChooseSensitivity(TSensitivityLevel level)
{
    // The button is pressed even with no frame, so the choice shows before a selection is made.
    PressSensitivityButton(level);
    const int current = CurrentFrame();
    if (!HasFrames() || current < 0)
        return;
    // The new sensitivity reanalyses the frame shown; the plain frame is redrawn first so
    // AfterAnalysis either replaces it with the new drawing or leaves it bare.
    const TSelectionOutcome outcome = FAnalysis->ChangeSensitivity(current, SensitivityValue(level));
    ShowFramePicture();
    AfterAnalysis(outcome);
    // Information is refreshed last, once the outcome has been applied.
    ShowInformation();
}

void TCapturedFramesPage::spbHighSensibilityClick() { ChooseSensitivity(TSensitivityLevel::High); }

void TCapturedFramesPage::spbNormalSensibilityClick() { ChooseSensitivity(TSensitivityLevel::Normal); }

void TCapturedFramesPage::spbLowSensibilityClick() { ChooseSensitivity(TSensitivityLevel::Low); }

bool TCapturedFramesPage::eventFilter(QObject* watched, QEvent* event)
{
    // Entering a sensitivity button explains that button's level even before it is clicked;
    // entering a watched group box shows the explanation of the pressed one.
    if (event->type() == QEvent::Enter) {
        if (watched == spbHighSensibility)
            lblSensibilityInfo->setText(SensitivityExplanation(TSensitivityLevel::High));
        else if (watched == spbNormalSensibility)
            lblSensibilityInfo->setText(SensitivityExplanation(TSensitivityLevel::Normal));
        else if (watched == spbLowSensibility)
            lblSensibilityInfo->setText(SensitivityExplanation(TSensitivityLevel::Low));
        else if (FGroups.contains(static_cast<QGroupBox*>(watched)))
            ShowPressedExplanation();
    } else if (event->type() == QEvent::Leave &&
               FSensitivityGroup->buttons().contains(qobject_cast<QAbstractButton*>(watched))) {
        // Back over the group box from a button: the box gets no new Enter, so the button's text would stay.
        ShowPressedExplanation();
    }
    // The filter only changes the explanation text; every event still goes on to its widget.
    return QWidget::eventFilter(watched, event);
}
