/*
 * Builds and runs the "Edição" page: a scrolling column of thumbnails of the analysed frames, an
 * enlarged view of the shown frame's region with its cell overlay, the display options, the cell
 * editing tools with undo and redo, the figures of the shown frame, and the use and report
 * choices. Attach must come first, because most methods use FSession, FAnalysis or FHistory.
 * FListed and FThumbnails are parallel lists that map frame numbers to views. FShownFrame is the
 * one frame that every view describes, and ShowFrame refreshes all of them together. Every edit
 * goes through FHistory, which is cleared whenever the shown frame changes or the page is entered
 * or reset.
 */
#include "EditingPage.h"

#include "ExamAnalysis.h"
#include "ExamSession.h"
#include "FramePanel.h"
#include "FrameView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// The thumbnails stand in one column, each kThumbWidth by kThumbHeight, with kThumbMargin at the
// left and between them. The selection frame is kIndicatorBorder larger on every side, so it shows
// as a coloured border around the thumbnail it sits behind.
constexpr int kThumbWidth = 160;
constexpr int kThumbHeight = 120;
constexpr int kThumbMargin = 10;
constexpr int kIndicatorBorder = 4;

// Shown under the figures by ShowFrame when the session reports that the shown frame is back in
// use. It is hidden again by either use button.
const QString kBackInUse = QStringLiteral("Esta imagem voltou a ser usada nos cálculos do relatório. Clique em "
                                          "\"Não usar\" para deixá-la de fora.");

// Makes a named tool button with caption and tooltip. With a group it becomes checkable and joins
// that group, which is exclusive by default, so only one of its buttons is checked at a time.
QToolButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                    QButtonGroup* group = nullptr)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setToolTip(hint);
    if (group) {
        button->setCheckable(true);
        group->addButton(button);
    }
    return button;
}

// An empty named label, filled later with a figure or a colour swatch.
QLabel* Value(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QColor ToQColor(TRgbColour c) { return QColor(c.R, c.G, c.B); }

// A titled group whose widgets stand in rows, side by side within a row.
QGroupBox* Group(QWidget* parent, const QString& title, std::initializer_list<std::initializer_list<QWidget*>> rows)
{
    auto* group = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(group);
    for (const auto& widgets : rows) {
        auto* line = new QHBoxLayout;
        // Buttons keep their size at the left; a slider takes the whole line.
        for (QWidget* w : widgets)
            line->addWidget(w, qobject_cast<QSlider*>(w) ? 1 : 0);
        line->addStretch();
        layout->addLayout(line);
    }
    return group;
}

const QString kInstructions = QStringLiteral(
    "Clique numa imagem da lista para editá-la. Com \"Adicionar células\" um clique marca uma nova célula; com "
    "\"Remover células\" um clique remove a célula sob o ponteiro (Ctrl com o botão esquerdo adiciona, Ctrl com o "
    "botão direito remove, qualquer que seja o botão escolhido). Escolha as imagens usadas nos cálculos e a "
    "imagem do relatório, e pressione \"Gerar relatório\".");

} // namespace

TEditingPage::TEditingPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tbsImgProcess"));

    scbImages = new QScrollArea(this);
    scbImages->setObjectName(QStringLiteral("scbImages"));
    scbImages->setFixedWidth(kThumbWidth + 2 * kThumbMargin + 24);
    // Only this panel scrolls inside scbImages. It starts one margin high, and BuildList sets its
    // height to fit the thumbnails.
    FListPanel = new QWidget;
    FListPanel->resize(kThumbWidth + 2 * kThumbMargin, kThumbMargin);
    scbImages->setWidget(FListPanel);
    // A child of the list panel, so it scrolls with the thumbnails. It stays hidden until
    // MoveIndicator places it around the shown frame's thumbnail.
    shpSelected = new QFrame(FListPanel);
    shpSelected->setObjectName(QStringLiteral("shpSelected"));
    shpSelected->setGeometry(0, 0, kThumbWidth + 2 * kIndicatorBorder, kThumbHeight + 2 * kIndicatorBorder);
    shpSelected->setAutoFillBackground(true);
    shpSelected->setVisible(false);

    // The enlarged view sits centred in its panel, which scrolls when a large region does not fit.
    pnlFrameToPlot = new QScrollArea(this);
    pnlFrameToPlot->setObjectName(QStringLiteral("pnlFrameToPlot"));
    pnlFrameToPlot->setAlignment(Qt::AlignCenter);
    // Zero-sized until RefreshEnlargedView gives it the zoomed size of the shown region; the
    // stretch scaling makes the picture fill that size.
    imgFrameToPlot = new TFrameView(TFrameView::TScaling::Stretch);
    imgFrameToPlot->setObjectName(QStringLiteral("imgFrameToPlot"));
    imgFrameToPlot->setFixedSize(0, 0);
    pnlFrameToPlot->setWidget(imgFrameToPlot);

    auto* colours = new QButtonGroup(this);
    spbCellsBW = Button(this, "spbCellsBW", QStringLiteral("Tons de cinza"),
                        QStringLiteral("Exbibir células em tons de cinza"), colours);
    spbCellsColor = Button(this, "spbCellsColor", QStringLiteral("Cores do nº de lados"),
                           QStringLiteral("Exibir células coloridas de acordo com o número de lados"), colours);
    // The checked buttons are the display state itself: Redisplay reads them each time. The
    // defaults checked here decide what the first Redisplay sends to the analysis.
    spbCellsBW->setChecked(true);
    auto* outlines = new QButtonGroup(this);
    spbCellCenter = Button(this, "spbCellCenter", QStringLiteral("Somente o centro"),
                           QStringLiteral("Exibir apenas os centros das células"), outlines);
    spbCellEdge = Button(this, "spbCellEdge", QStringLiteral("Somente o contorno"),
                         QStringLiteral("Exibir apenas as bordas das células"), outlines);
    spbCellAll = Button(this, "spbCellAll", QStringLiteral("Centro e Contorno"),
                        QStringLiteral("Exibir centros e bordas das células"), outlines);
    spbCellEdge->setChecked(true);
    TranspBar = new QSlider(Qt::Horizontal, this);
    TranspBar->setObjectName(QStringLiteral("TranspBar"));
    TranspBar->setRange(0, kTransparencyMaximum);
    // Starts at the default transparency of a fresh TEditingDisplay. The value is set before
    // valueChanged is connected, so building the page triggers no Redisplay.
    TranspBar->setValue(TEditingDisplay{}.Transparency);
    TranspBar->setToolTip(QStringLiteral("Mova para ajustar o nível de tramsparência"));

    chkTracedBorders = new QCheckBox(QStringLiteral("Bordas traçadas"), this);
    chkTracedBorders->setObjectName(QStringLiteral("chkTracedBorders"));
    chkTracedBorders->setToolTip(QStringLiteral(
        "Desenhar em azul-claro as bordas das células traçadas na imagem, além do contorno das células"));

    // One swatch and caption per side class, in the colours the overlay uses. ShowDisplayHelpers
    // shows the panel only when the display says the legend is visible.
    pnlLegend = new QWidget(this);
    pnlLegend->setObjectName(QStringLiteral("pnlLegend"));
    auto* legend = new QHBoxLayout(pnlLegend);
    const struct {
        const char* name;
        const char* label;
        TRgbColour colour;
    } classes[] = {
        {"imgCell4Sides", "4 lados", kSides4Colour},    {"imgCell5Sides", "5 lados", kSides5Colour},
        {"imgCell6Sides", "6 lados", kSides6Colour},    {"imgCell7Sides", "7 lados", kSides7Colour},
        {"imgCellNSides", "outros", kSidesOtherColour},
    };
    for (const auto& c : classes) {
        QPixmap swatch(16, 16);
        swatch.fill(ToQColor(c.colour));
        auto* image = Value(pnlLegend, c.name);
        image->setPixmap(swatch);
        legend->addWidget(image);
        legend->addWidget(new QLabel(QString::fromUtf8(c.label), pnlLegend));
        legend->addSpacing(6);
    }
    legend->addStretch();
    pnlLegend->setVisible(false);

    auto* tools = new QButtonGroup(this);
    spbAddCell = Button(this, "spbAddCell", QStringLiteral("Adicionar células"), QStringLiteral("Adicionar célula"),
                        tools);
    spbDeleteCell = Button(this, "spbDeleteCell", QStringLiteral("Remover células"), QStringLiteral("Remover célula"),
                           tools);
    // Tool() only asks whether "Remover células" is checked; in every other case the tool is
    // "Adicionar células".
    spbAddCell->setChecked(true);
    spbRestoreCell = Button(this, "spbRestoreCell", QStringLiteral("Restaurar detecção"),
                            QStringLiteral("Detectar células automaticamente"));
    spbUndoEdit = Button(this, "spbUndoEdit", QStringLiteral("Desfazer"),
                         QStringLiteral("Desfazer a última correção desta imagem (Ctrl+Z)"));
    spbRedoEdit =
        Button(this, "spbRedoEdit", QStringLiteral("Refazer"), QStringLiteral("Refazer a correção desfeita (Ctrl+Y)"));
    // These stay disabled until the history's stack reports that it can undo or redo; Attach makes
    // those connections.
    spbUndoEdit->setEnabled(false);
    spbRedoEdit->setEnabled(false);
    // The keys work anywhere on the page, but not from another page of the window.
    for (const auto& [key, button] : {std::pair{QKeySequence(Qt::CTRL | Qt::Key_Z), spbUndoEdit},
                                      std::pair{QKeySequence(Qt::CTRL | Qt::Key_Y), spbRedoEdit}}) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // The key clicks the button itself, so a disabled button ignores the key just as it
        // ignores the mouse, and the same handler runs.
        connect(shortcut, &QShortcut::activated, button, &QToolButton::click);
    }

    auto* use = new QButtonGroup(this);
    spbUseIt = Button(this, "spbUseIt", QStringLiteral("Usar"), QStringLiteral("Usar imagem nos cálculos do relatório"),
                      use);
    spbDontUseIt = Button(this, "spbDontUseIt", QStringLiteral("Não usar"),
                          QStringLiteral("Não usar imagem nos cálculos do relatório"), use);
    spbUseIt->setChecked(true);
    // Enabled by BuildList once there is a list of frames to choose from.
    spbUseIt->setEnabled(false);
    auto* print = new QButtonGroup(this);
    spbPrintIt = Button(this, "spbPrintIt", QStringLiteral("Imprimir"), QStringLiteral("Usar imagem no relatório"),
                        print);
    spbDontPrintIt = Button(this, "spbDontPrintIt", QStringLiteral("Não imprimir"), QString(), print);
    spbDontPrintIt->setChecked(true);
    spbGenerateReport = Button(this, "spbGenerateReport", QStringLiteral("Gerar relatório"), QString());
    // ShowReportButtons enables it whenever the analysis says a report can be generated.
    spbGenerateReport->setEnabled(false);
    btnAvanc3 = new QPushButton(QStringLiteral("Avançar"), this);
    btnAvanc3->setObjectName(QStringLiteral("btnAvanc3"));
    btnAvanc3->setEnabled(false);

    lblCellCount = Value(this, "lblCellCount");
    lblAnalysedArea = Value(this, "lblAnalysedArea");
    lblDensity = Value(this, "lblDensity");
    lblAreaSD = Value(this, "lblAreaSD");
    lblMinArea = Value(this, "lblMinArea");
    lblMeanArea = Value(this, "lblMeanArea");
    lblMaxArea = Value(this, "lblMaxArea");
    lblHexagonal = Value(this, "lblHexagonal");
    lblAreaCV = Value(this, "lblAreaCV");
    lblPachymetry = Value(this, "lblPachymetry");
    // Shown in bold red so a frame that was put back in use is noticed.
    lblBackInUse = new QLabel(kBackInUse, this);
    lblBackInUse->setObjectName(QStringLiteral("lblBackInUse"));
    lblBackInUse->setWordWrap(true);
    lblBackInUse->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0); font-weight: bold;"));
    lblBackInUse->setVisible(false);
    auto* results = new QGroupBox(QStringLiteral("Resultados desta imagem"), this);
    auto* resultsLayout = new QGridLayout(results);
    // Caption and value label pairs, in the order in which they fill the grid.
    const std::pair<const char*, QLabel*> fields[] = {
        {"Total de células:", lblCellCount},  {"Área analis. (mm²):", lblAnalysedArea},
        {"Densidade (cel/mm²):", lblDensity}, {"Desvio Padrão:", lblAreaSD},
        {"Área Min. (µm²):", lblMinArea},     {"Área Med. (µm²):", lblMeanArea},
        {"Área Max. (µm²):", lblMaxArea},     {"Cels. Hex. (%):", lblHexagonal},
        {"Coef. VariaçãoV (%):", lblAreaCV},  {"Paquimetria (µm):", lblPachymetry},
    };
    // Two figures to a line, so the group and its buttons keep their height on a small screen.
    int row = 0;
    // Field r goes to grid row r/2, in columns 0 and 1 when r is even and columns 3 and 4 when it
    // is odd; column 2 is a gap of at least 12 pixels. For example, "Área Min." (r = 4) lands in
    // row 2, columns 0 and 1, and "Área Med." (r = 5) lands in row 2, columns 3 and 4.
    for (const auto& [caption, value] : fields) {
        const int column = (row % 2) * 3;
        resultsLayout->addWidget(new QLabel(QString::fromUtf8(caption), results), row / 2, column);
        resultsLayout->addWidget(value, row / 2, column + 1, Qt::AlignRight);
        ++row;
    }
    resultsLayout->setColumnMinimumWidth(2, 12);
    // With ten fields, (10 + 1) / 2 = 5. The use and print buttons take grid row 5 and the
    // back-in-use note takes row 6, each across all five columns.
    row = (row + 1) / 2;
    auto* useRow = new QHBoxLayout;
    useRow->addWidget(spbUseIt);
    useRow->addWidget(spbDontUseIt);
    useRow->addWidget(spbPrintIt);
    useRow->addWidget(spbDontPrintIt);
    resultsLayout->addLayout(useRow, row++, 0, 1, 5);
    resultsLayout->addWidget(lblBackInUse, row, 0, 1, 5);

    auto* instructions = new QLabel(kInstructions, this);
    instructions->setWordWrap(true);
    auto* side = new QVBoxLayout;
    side->addWidget(Group(this, QStringLiteral("Opções de coloração"), {{spbCellsBW, spbCellsColor}}));
    side->addWidget(Group(this, QStringLiteral("Exibição de centro e contorno"),
                          {{spbCellCenter, spbCellEdge, spbCellAll}, {TranspBar}, {chkTracedBorders}}));
    side->addWidget(pnlLegend);
    side->addWidget(Group(this, QStringLiteral("Edição de células"),
                          {{spbAddCell, spbDeleteCell}, {spbRestoreCell, spbUndoEdit, spbRedoEdit}}));
    side->addWidget(results);
    side->addWidget(spbGenerateReport);
    side->addStretch();

    auto* sidePanel = new QWidget(this);
    sidePanel->setLayout(side);
    // As wide as its widest line needs with this screen's font, and no narrower than 400 pixels.
    sidePanel->setFixedWidth(std::max(400, side->minimumSize().width()));
    auto* columns = new QHBoxLayout;
    columns->addWidget(scbImages);
    // The instructions stand under the enlarged view, where the width is, so the figures beside it fit a
    // small screen.
    auto* centre = new QVBoxLayout;
    // The enlarged view takes all spare height, leaving the instructions only what they need.
    centre->addWidget(pnlFrameToPlot, 1);
    centre->addWidget(instructions);
    columns->addLayout(centre, 1);
    columns->addWidget(sidePanel);
    auto* page = new QVBoxLayout(this);
    page->addLayout(columns, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnAvanc3);
    page->addLayout(bottom);

    connect(spbCellsBW, &QToolButton::clicked, this, &TEditingPage::spbCellsBWClick);
    connect(spbCellsColor, &QToolButton::clicked, this, &TEditingPage::spbCellsColorClick);
    connect(spbCellCenter, &QToolButton::clicked, this, &TEditingPage::spbCellCenterClick);
    connect(spbCellEdge, &QToolButton::clicked, this, &TEditingPage::spbCellEdgeClick);
    connect(spbCellAll, &QToolButton::clicked, this, &TEditingPage::spbCellAllClick);
    connect(TranspBar, &QSlider::valueChanged, this, &TEditingPage::TranspBarChange);
    connect(chkTracedBorders, &QCheckBox::toggled, this, &TEditingPage::chkTracedBordersClick);
    connect(spbRestoreCell, &QToolButton::clicked, this, &TEditingPage::spbRestoreCellClick);
    connect(spbUndoEdit, &QToolButton::clicked, this, &TEditingPage::spbUndoEditClick);
    connect(spbRedoEdit, &QToolButton::clicked, this, &TEditingPage::spbRedoEditClick);
    connect(spbUseIt, &QToolButton::clicked, this, &TEditingPage::spbUseItClick);
    connect(spbDontUseIt, &QToolButton::clicked, this, &TEditingPage::spbDontUseItClick);
    connect(spbPrintIt, &QToolButton::clicked, this, &TEditingPage::spbPrintItClick);
    connect(spbDontPrintIt, &QToolButton::clicked, this, &TEditingPage::spbDontPrintItClick);
    // The page does not make the report itself: a click only emits GenerateReportRequested.
    connect(spbGenerateReport, &QToolButton::clicked, this, &TEditingPage::GenerateReportRequested);
    // Only presses on the enlarged view edit cells. The view reports the button, the position and
    // the modifier keys.
    connect(imgFrameToPlot, &TFrameView::MousePressed, this, &TEditingPage::imgFrameToPlotMouseDown);
}

// Must be called before the page is entered or clicked. It creates the edit history over this
// analysis and ties the enabled state of "Desfazer" and "Refazer" to that history's stack.
void TEditingPage::Attach(TExamSession& session, TExamAnalysis& analysis)
{
    FSession = &session;
    FAnalysis = &analysis;
    FHistory = std::make_unique<TCellEditHistory>(analysis);
    connect(&FHistory->Stack(), &QUndoStack::canUndoChanged, spbUndoEdit, &QWidget::setEnabled);
    connect(&FHistory->Stack(), &QUndoStack::canRedoChanged, spbRedoEdit, &QWidget::setEnabled);
}

// ---- The list of analysed frames ----

TFrameView* TEditingPage::Thumbnail(int i) const
{
    // The position of a frame number in FListed is the index of its view in FThumbnails. Null
    // means the frame is not listed, including -1, and most handlers use this as their test that
    // there is a frame to act on.
    const auto at = std::find(FListed.begin(), FListed.end(), i);
    return at == FListed.end() ? nullptr : FThumbnails[static_cast<std::size_t>(at - FListed.begin())];
}

// Deletes the thumbnail views and empties both parallel lists together, so they keep matching. The
// indicator is hidden because nothing is left to surround.
void TEditingPage::ClearList()
{
    for (TFrameView* thumbnail : FThumbnails)
        delete thumbnail;
    FThumbnails.clear();
    FListed.clear();
    shpSelected->setVisible(false);
}

// Rebuilds the whole list from the frames the analysis reports, in that order. With three frames
// the thumbnails' tops are 10, 140 and 270, and the panel height ends at 400.
void TEditingPage::BuildList()
{
    ClearList();
    if (!FSession || !FAnalysis)
        return;
    FListed = FAnalysis->AnalysedFrames();
    int top = kThumbMargin;
    for (const int i : FListed) {
        auto* thumbnail = new TFrameView(TFrameView::TScaling::Stretch, FListPanel);
        const QString name = QStringLiteral("img") + QString::number(i);
        thumbnail->setObjectName(name);
        thumbnail->setToolTip(name);
        thumbnail->SetTag(i);
        thumbnail->setGeometry(kThumbMargin, top, kThumbWidth, kThumbHeight);
        // The thumbnail shows the frame's Image, while the enlarged view uses its ProcessedImage.
        thumbnail->SetPicture(FSession->FrameBuffer().Frame(i).Image);
        thumbnail->show();
        // The lambda captures the frame number rather than the list index, so a click always names
        // its own frame.
        connect(thumbnail, &TFrameView::Clicked, this, [this, i] { ThumbnailClick(i); });
        FThumbnails.push_back(thumbnail);
        top += kThumbHeight + kThumbMargin;
    }
    FListPanel->resize(kThumbWidth + 2 * kThumbMargin, top);
    // The indicator goes beneath the new thumbnails so that only its border shows.
    shpSelected->lower();
    // Marks the list as built, so Enter does not rebuild it until the session clears the mark.
    FSession->SetThumbnailsBuilt(true);
    spbUseIt->setEnabled(true);
    // The shown frame is kept if it is still listed; otherwise the first listed frame is shown, or
    // -1 when the list is empty.
    if (!Thumbnail(FShownFrame))
        FShownFrame = FListed.empty() ? -1 : FListed.front();
}

// Leaves no shown frame, no thumbnails, an empty enlarged view and an empty undo history.
void TEditingPage::Reset()
{
    if (FHistory)
        FHistory->Clear();
    lblBackInUse->setVisible(false);
    ClearList();
    ClearPicture();
    FShownFrame = -1;
}

// Redraws the page's views of the shown frame without asking the analysis to draw its overlay
// again.
void TEditingPage::RefreshShownFrame()
{
    if (FSession && Thumbnail(FShownFrame))
        ShowFrame(FShownFrame);
}

void TEditingPage::Enter()
{
    if (!FSession || !FAnalysis)
        return;
    // A new selection on "Imagens capturadas" may have replaced a frame's analysis: no edit of before is undone.
    FHistory->Clear();
    if (!FSession->ThumbnailsBuilt())
        BuildList();
    {
        const QSignalBlocker blocker(chkTracedBorders);
        // Blocked so that matching the box to the analysis does not fire chkTracedBordersClick and
        // send the same choice back.
        chkTracedBorders->setChecked(FAnalysis->TracedBordersShown());
    }
    ShowReportButtons();
    ShowDisplayHelpers();
    if (Thumbnail(FShownFrame)) {
        // The overlay is drawn again with the current display settings before the page shows the
        // frame.
        FAnalysis->Redisplay(FShownFrame);
        ShowFrame(FShownFrame);
    }
}

void TEditingPage::ThumbnailClick(int frame)
{
    if (Thumbnail(frame))
        ShowFrame(frame);
}

// FShownFrame is set before the refreshes because each of them reads it. Callers first make sure
// the frame is listed and the session is attached.
void TEditingPage::ShowFrame(int frame)
{
    // The history is that of one frame.
    if (frame != FShownFrame && FHistory)
        FHistory->Clear();
    FShownFrame = frame;
    RefreshEnlargedView();
    RefreshPanel();
    MoveIndicator();
    (FSession->FrameBuffer().GetUseInReport(frame) ? spbUseIt : spbDontUseIt)->setChecked(true);
    // A redraw here or on "Imagens capturadas" puts a frame set aside with "Não usar" back in use: said plainly.
    lblBackInUse->setVisible(FSession->BackInUse(frame));
    ShowReportButtons();
}

void TEditingPage::ClearPicture()
{
    imgFrameToPlot->Clear();
    imgFrameToPlot->setFixedSize(0, 0);
}

// The view's size is the region's width and height times kZoomFactor and kZoomExtra, rounded to
// the nearest pixel. The cut-out corner takes the smaller of each pair of edges.
void TEditingPage::RefreshEnlargedView()
{
    if (!Thumbnail(FShownFrame)) {
        ClearPicture();
        return;
    }
    const TRegion r = FSession->FrameBuffer().GetRegion(FShownFrame);
    const auto zoomed = [](int size) { return static_cast<int>(std::nearbyint(size * kZoomFactor * kZoomExtra)); };
    imgFrameToPlot->SetTag(FShownFrame);
    imgFrameToPlot->setFixedSize(zoomed(r.Right - r.Left), zoomed(r.Bottom - r.Top));
    // The cut-out starts at the region's top-left corner; the traced borders go on what is shown only.
    imgFrameToPlot->SetPicture(FAnalysis->Shown(FShownFrame, FSession->FrameBuffer().Frame(FShownFrame).ProcessedImage,
                                                QPoint(std::min(r.Left, r.Right), std::min(r.Top, r.Bottom))));
}

void TEditingPage::RefreshPanel()
{
    // With no session, a default TFramePanel fills the labels.
    const TFramePanel panel = FSession ? FramePanelTexts(FSession->FrameBuffer(), FShownFrame) : TFramePanel{};
    lblCellCount->setText(panel.CellCount);
    lblAnalysedArea->setText(panel.AnalysedArea);
    lblDensity->setText(panel.Density);
    lblAreaSD->setText(panel.AreaSD);
    lblMinArea->setText(panel.MinArea);
    lblMeanArea->setText(panel.MeanArea);
    lblMaxArea->setText(panel.MaxArea);
    lblHexagonal->setText(panel.Hexagonal);
    lblAreaCV->setText(panel.AreaCV);
    lblPachymetry->setText(panel.Pachymetry);
}

// Places the indicator kIndicatorBorder up and to the left of the thumbnail, so it frames it. A
// thumbnail at (10, 140) gets the indicator at (6, 136), sized 168 by 128. The border is green
// when the frame is used in the report and red when it is not.
void TEditingPage::MoveIndicator()
{
    TFrameView* thumbnail = Thumbnail(FShownFrame);
    if (!thumbnail) {
        shpSelected->setVisible(false);
        return;
    }
    shpSelected->move(thumbnail->pos() - QPoint(kIndicatorBorder, kIndicatorBorder));
    QPalette palette = shpSelected->palette();
    palette.setColor(QPalette::Window, FSession->FrameBuffer().GetUseInReport(FShownFrame) ? Qt::green : Qt::red);
    shpSelected->setPalette(palette);
    shpSelected->setVisible(true);
    shpSelected->lower();
}

void TEditingPage::ShowReportButtons()
{
    // A shown frame of -1 never counts as the report frame, so "Não imprimir" is checked then.
    const bool chosen = FShownFrame >= 0 && FShownFrame == FSession->ReportFrame();
    (chosen ? spbPrintIt : spbDontPrintIt)->setChecked(true);
    spbGenerateReport->setEnabled(FAnalysis->CanGenerateReport());
}

// ---- Display ----

void TEditingPage::ShowDisplayHelpers()
{
    const TEditingDisplay& display = FAnalysis->Display();
    TranspBar->setVisible(display.TransparencyBarVisible());
    pnlLegend->setVisible(display.LegendVisible());
}

// Collects the display from the buttons and the slider: "Somente o centro" wins, then "Centro e
// Contorno", and otherwise only edges are drawn. Each step of the slider redraws the shown frame.
void TEditingPage::Redisplay()
{
    TEditingDisplay display;
    display.ColourBySides = spbCellsColor->isChecked();
    display.Outline = spbCellCenter->isChecked() ? TOutlineChoice::CentresOnly
                      : spbCellAll->isChecked()  ? TOutlineChoice::Both
                                                 : TOutlineChoice::EdgesOnly;
    display.Transparency = TranspBar->value();
    if (!FAnalysis)
        return;
    FAnalysis->SetDisplay(display);
    ShowDisplayHelpers();
    if (!Thumbnail(FShownFrame))
        return;
    FAnalysis->Redisplay(FShownFrame);
    ShowFrame(FShownFrame);
}

void TEditingPage::spbCellsBWClick() { Redisplay(); }

void TEditingPage::spbCellsColorClick() { Redisplay(); }

void TEditingPage::spbCellCenterClick() { Redisplay(); }

void TEditingPage::spbCellEdgeClick() { Redisplay(); }

void TEditingPage::spbCellAllClick() { Redisplay(); }

void TEditingPage::TranspBarChange(int) { Redisplay(); }

void TEditingPage::chkTracedBordersClick(bool checked)
{
    if (!FAnalysis)
        return;
    FAnalysis->ShowTracedBorders(checked);
    // Only the enlarged view changes: the frame is not drawn again, so its use and cut-outs stay as they are.
    RefreshEnlargedView();
}

// ---- Edits ----

TEditTool TEditingPage::Tool() const { return spbDeleteCell->isChecked() ? TEditTool::Delete : TEditTool::Add; }

void TEditingPage::imgFrameToPlotMouseDown(Qt::MouseButton button, QPoint position, Qt::KeyboardModifiers modifiers)
{
    if (!FAnalysis || !Thumbnail(FShownFrame))
        return;
    // Buttons other than left and right are passed on as Other, so the analysis decides what they
    // do.
    const TMouseButton pressed = button == Qt::LeftButton    ? TMouseButton::Left
                                 : button == Qt::RightButton ? TMouseButton::Right
                                                             : TMouseButton::Other;
    // The click runs inside the history's Edit for the shown frame, so that Desfazer can reverse
    // it. The page is refreshed only when the analysis reports a redraw.
    const TRedrawResult result = FHistory->Edit(FShownFrame, [&] {
        return FAnalysis->EditClick(FShownFrame, position.x(), position.y(), pressed,
                                    modifiers.testFlag(Qt::ControlModifier), Tool());
    });
    if (result != TRedrawResult::NotDrawn)
        ShowFrame(FShownFrame);
}

void TEditingPage::spbRestoreCellClick()
{
    if (!FAnalysis || !Thumbnail(FShownFrame))
        return;
    // Restoring detection also goes through the history, so it can be undone like a click edit.
    if (FHistory->Edit(FShownFrame, [this] { return FAnalysis->RestoreDetection(FShownFrame); }) !=
        TRedrawResult::NotDrawn)
        ShowFrame(FShownFrame);
}

void TEditingPage::spbUndoEditClick()
{
    // The frame is shown again only when the history reports that a step was actually undone; redo
    // below follows the same rule.
    if (FHistory && Thumbnail(FShownFrame) && FHistory->Undo())
        ShowFrame(FShownFrame);
}

void TEditingPage::spbRedoEditClick()
{
    if (FHistory && Thumbnail(FShownFrame) && FHistory->Redo())
        ShowFrame(FShownFrame);
}

// ---- Use and report ----

void TEditingPage::spbUseItClick()
{
    if (!Thumbnail(FShownFrame))
        return;
    // The user has chosen, so the back-in-use note is hidden and the indicator is recoloured to
    // match.
    FSession->ChooseUse(FShownFrame, false);
    lblBackInUse->setVisible(false);
    MoveIndicator();
}

void TEditingPage::spbDontUseItClick()
{
    if (!Thumbnail(FShownFrame))
        return;
    FSession->ChooseUse(FShownFrame, true);
    lblBackInUse->setVisible(false);
    MoveIndicator();
}

void TEditingPage::spbPrintItClick()
{
    // The exclusive group has already moved the check to "Imprimir". With no listed frame,
    // ShowReportButtons moves it back to "Não imprimir".
    if (!Thumbnail(FShownFrame)) {
        ShowReportButtons();
        return;
    }
    FSession->SetReportFrame(FShownFrame);
    ShowReportButtons();
}

void TEditingPage::spbDontPrintItClick()
{
    // With no session or no shown frame there is nothing to drop. The buttons are still redrawn
    // whenever an analysis is attached.
    if (FSession && FShownFrame >= 0)
        FSession->DropReportFrame(FShownFrame);
    if (FAnalysis)
        ShowReportButtons();
}
