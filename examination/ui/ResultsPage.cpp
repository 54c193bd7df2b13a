/*
 * Builds and fills the results page. It holds a statistical summary form, three chart views, two
 * picture boxes, diagnosis and observations memos with remaining-character counters, a signature
 * label and the command buttons, each with an object name. ShowRecord fills the summary, warning,
 * charts and pictures from an exam; ShowTexts, ShowSignature and ShowSavedDate fill the rest, and
 * Clear empties all of these except the signature. The summary lives in the labels' texts:
 * SetShownSummary writes a TResultsSummary into them and ShownSummary reads it back, with
 * FTracedShown and ShownPrecision covering the parts whose shown text differs from the stored one.
 * FCharts keeps the chart data for ShowCharts, and FCropped and FProcessed keep the pictures at
 * full size.
 */
#include "ResultsPage.h"

#include "MeasurementGuard.h"
#include "NumberFormat.h"
#include "Records.h"
#include "ResultCharts.h"
#include "UBIniSettings.h"

#include <QChart>
#include <QChartView>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>
#include <tuple>

namespace {

// A tool button with an object name and a caption; whether it starts enabled is set by the caller.
QToolButton* Command(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    return button;
}

// Sets the object name and returns the same label, so creating and naming fit in one expression.
QLabel* Named(QLabel* label, const char* name)
{
    label->setObjectName(QLatin1String(name));
    return label;
}

// Each view gets its own empty QChart, which ShowCharts fills later.
QChartView* ChartView(QWidget* parent, const char* name)
{
    auto* view = new QChartView(new QChart, parent);
    view->setObjectName(QLatin1String(name));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(320, 200);
    return view;
}

QLabel* PictureBox(QWidget* parent, const char* name)
{
    auto* box = Named(new QLabel(parent), name);
    // Both boxes are the same fixed size that Fitted scales pictures into.
    box->setFixedSize(TResultsPage::kPictureWidth, TResultsPage::kPictureHeight);
    box->setAlignment(Qt::AlignCenter);
    return box;
}

QPixmap Fitted(const QImage& image)
{
    // A null image gives an empty pixmap, which clears the box.
    if (image.isNull())
        return {};
    const QSize box(TResultsPage::kPictureWidth, TResultsPage::kPictureHeight);
    // A picture that already fits is shown at its own size and never enlarged.
    if (image.width() <= box.width() && image.height() <= box.height())
        return QPixmap::fromImage(image);
    // A larger picture is scaled down keeping its aspect ratio: one twice the box's width and as
    // tall as the box comes out box-wide and half as tall.
    return QPixmap::fromImage(image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace

TResultsPage::TResultsPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tbsResults"));
    auto* summary = new QGroupBox(QStringLiteral("Resumo estatístico"), this);
    summary->setObjectName(QStringLiteral("grpSummary"));
    auto* form = new QFormLayout(summary);
    // Adds a caption and an empty value label as one form row and returns the value label, which
    // SetShownSummary fills later.
    const auto row = [&](const char* captionName, const QString& caption, const char* valueName) {
        auto* value = Named(new QLabel(summary), valueName);
        form->addRow(Named(new QLabel(caption, summary), captionName), value);
        return value;
    };
    lblTotalCellsValue = row("lblTotalCells", QStringLiteral("Total de células:"), "lblTotalCellsValue");
    lblCountedCellsValue = row("lblCountedCells", QStringLiteral("Células contadas:"), "lblCountedCellsValue");
    lblTotalAreaValue = row("lblTotalArea", QStringLiteral("Área analisada (mm²):"), "lblTotalAreaValue");
    // The density with its 95 % precision beside it: "2624" and "± 3,1 %".
    lblDensityValue = Named(new QLabel(summary), "lblDensityValue");
    lblDensityPrecisionValue = Named(new QLabel(summary), "lblDensityPrecisionValue");
    lblDensityPrecisionValue->setToolTip(QStringLiteral("Precisão da densidade com 95 % de confiança"));
    // The density value and its precision share one form row; the stretch keeps both at its left.
    auto* density = new QHBoxLayout;
    density->addWidget(lblDensityValue);
    density->addWidget(lblDensityPrecisionValue);
    density->addStretch();
    form->addRow(Named(new QLabel(QStringLiteral("Densidade (cel/mm²):"), summary), "lblDensity"), density);
    lblSDValue = row("lblSD", QStringLiteral("Desvio Padrão:"), "lblSDValue");
    lblMinSizeValue = row("lblMinSize", QStringLiteral("Área Mínima (µm²):"), "lblMinSizeValue");
    lblAvgSizeValue = row("lblAvgSize", QStringLiteral("Área Média (µm²):"), "lblAvgSizeValue");
    lblMaxSizeValue = row("lblMaxSize", QStringLiteral("Área Máxima (µm²):"), "lblMaxSizeValue");
    lblHexCellsValue = row("lblHexCells", QStringLiteral("Células Hexagonais (%):"), "lblHexCellsValue");
    lblCVValue = row("lblCV", QStringLiteral("Coef. de Variação (%):"), "lblCVValue");
    lblAvgPaqValue = row("lblAvgPaq", QStringLiteral("Paquimetria Média (µm):"), "lblAvgPaqValue");
    lblImgsQttyUsedValue = row("lblImgsQttyUsed", QStringLiteral("Nº imgs usadas:"), "lblImgsQttyUsedValue");
    // The same frames measured from the cell borders traced in the picture, beside the tessellation's figures.
    lblTracedValue = row("lblTraced", QStringLiteral("Por bordas:"), "lblTracedValue");
    lblTracedValue->setToolTip(QStringLiteral("Densidade, coeficiente de variação e células hexagonais das células "
                                              "medidas pelas bordas traçadas na imagem"));
    // Too few cells or too wide a precision for the clinic's limits, in words.
    lblMeasurementWarning = Named(new QLabel(summary), "lblMeasurementWarning");
    lblMeasurementWarning->setWordWrap(true);
    lblMeasurementWarning->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0); font-weight: bold;"));
    lblMeasurementWarning->setVisible(false);
    form->addRow(lblMeasurementWarning);

    chtPolimorfism = ChartView(this, "chtPolimorfism");
    chtPolimegatism = ChartView(this, "chtPolimegatism");
    chtDensXAge = ChartView(this, "chtDensXAge");
    imgCropped = PictureBox(this, "imgCropped");
    imgCroppedProcessed = PictureBox(this, "imgCroppedProcessed");

    memDiag = new QPlainTextEdit(this);
    memDiag->setObjectName(QStringLiteral("memDiag"));
    memOBS = new QPlainTextEdit(this);
    memOBS->setObjectName(QStringLiteral("memOBS"));
    // Both counters show the characters left and start at kTextLimit, since the memos start empty.
    lblDiagLength = Named(new QLabel(QString::number(kTextLimit), this), "lblDiagLength");
    lblOBSLength = Named(new QLabel(QString::number(kTextLimit), this), "lblOBSLength");
    Pnl_Exm_Time = new QWidget(this);
    Pnl_Exm_Time->setObjectName(QStringLiteral("Pnl_Exm_Time"));
    Lbl_ExmDate = Named(new QLabel(Pnl_Exm_Time), "Lbl_ExmDate");
    auto* dateLayout = new QHBoxLayout(Pnl_Exm_Time);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    dateLayout->addWidget(new QLabel(QStringLiteral("Exame salvo em:"), Pnl_Exm_Time));
    dateLayout->addWidget(Lbl_ExmDate, 1);
    // Hidden until ShowSavedDate gives it a date; Clear hides it again.
    Pnl_Exm_Time->setVisible(false);
    spb_Save_Exame = Command(this, "spb_Save_Exame", QStringLiteral("Salvar"));
    spbPrintPreview = Command(this, "spbPrintPreview", QStringLiteral("Imprimir"));
    // Only Save starts enabled. Print, PDF, DICOM, PACS, other eye, signing and addendum stay
    // disabled until enabled from outside this class.
    spbPrintPreview->setEnabled(false);
    spbSavePDF = Command(this, "spbSavePDF", QStringLiteral("Salvar PDF"));
    spbSavePDF->setEnabled(false);
    spbSaveDicom = Command(this, "spbSaveDicom", QStringLiteral("Salvar DICOM"));
    spbSaveDicom->setEnabled(false);
    spbSendPacs = Command(this, "spbSendPacs", QStringLiteral("Enviar ao PACS"));
    spbSendPacs->setEnabled(false);
    spbOutroOlho = Command(this, "spbOutroOlho", QStringLiteral("Outro olho"));
    spbOutroOlho->setEnabled(false);
    spbSignReport = Command(this, "spbSignReport", QStringLiteral("Assinar laudo"));
    spbSignReport->setEnabled(false);
    spbAddendum = Command(this, "spbAddendum", QStringLiteral("Adendo"));
    spbAddendum->setEnabled(false);
    lblSignature = Named(new QLabel(this), "lblSignature");
    lblSignature->setWordWrap(true);
    lblSignature->setStyleSheet(QStringLiteral("font-weight: bold;"));
    lblSignature->setVisible(false);
    // Every edit of a memo goes through LimitText, which trims an overflow and updates that memo's
    // counter.
    connect(memDiag, &QPlainTextEdit::textChanged, this, [this] { LimitText(memDiag, lblDiagLength); });
    connect(memOBS, &QPlainTextEdit::textChanged, this, [this] { LimitText(memOBS, lblOBSLength); });

    // Shown while the results no longer match the frames: what the page shows then is not what would be saved.
    lblResultsOutOfDate = Named(new QLabel(QStringLiteral("Resultados desatualizados: houve mudanças nas imagens "
                                                          "depois de \"Gerar relatório\". Volte à página "
                                                          "\"Edição\" e clique em \"Gerar relatório\" "
                                                          "novamente; até lá não é possível salvar nem imprimir."),
                                           this),
                                "lblResultsOutOfDate");
    lblResultsOutOfDate->setWordWrap(true);
    lblResultsOutOfDate->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0); font-weight: bold;"));
    lblResultsOutOfDate->setVisible(false);

    auto* title = Named(new QLabel(QStringLiteral("Resultados e Laudo"), this), "lblResultsTitle");
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);

    auto* pictures = new QHBoxLayout;
    pictures->addWidget(imgCropped);
    pictures->addWidget(imgCroppedProcessed);
    pictures->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(summary);
    left->addLayout(pictures);
    left->addStretch();

    auto* charts = new QGridLayout;
    charts->addWidget(chtPolimorfism, 0, 0);
    charts->addWidget(chtPolimegatism, 0, 1);
    charts->addWidget(chtDensXAge, 1, 0);
    auto* texts = new QGridLayout;
    texts->addWidget(new QLabel(QStringLiteral("Diagnóstico"), this), 0, 0);
    texts->addWidget(lblDiagLength, 0, 1, Qt::AlignRight);
    texts->addWidget(memDiag, 1, 0, 1, 2);
    texts->addWidget(new QLabel(QStringLiteral("Observações"), this), 2, 0);
    texts->addWidget(lblOBSLength, 2, 1, Qt::AlignRight);
    texts->addWidget(memOBS, 3, 0, 1, 2);
    texts->addWidget(lblSignature, 4, 0, 1, 2);
    charts->addLayout(texts, 1, 1);

    auto* commands = new QHBoxLayout;
    commands->addWidget(Pnl_Exm_Time);
    commands->addStretch();
    commands->addWidget(spb_Save_Exame);
    commands->addWidget(spbPrintPreview);
    commands->addWidget(spbSavePDF);
    commands->addWidget(spbSaveDicom);
    commands->addWidget(spbSendPacs);
    commands->addWidget(spbOutroOlho);
    commands->addWidget(spbSignReport);
    commands->addWidget(spbAddendum);

    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addLayout(charts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(lblResultsOutOfDate);
    layout->addLayout(body, 1);
    layout->addLayout(commands);
    // Draws the empty charts so the views show titles and axes before any record is shown.
    ShowCharts();
}

void TResultsPage::LimitText(QPlainTextEdit* memo, QLabel* counter)
{
    QString text = memo->toPlainText();
    if (text.size() > kTextLimit) {
        // What was just typed or pasted ends at the cursor: its overflowing end is refused, as a memo with a
        // maximum length refuses it, and the text around it stays.
        const QSignalBlocker blocker(memo);
        QTextCursor cursor = memo->textCursor();
        const int end = cursor.position();
        const int excess = static_cast<int>(text.size()) - kTextLimit;
        // The span removed is excess characters long and ends at the cursor. With a limit of 10
        // and 12 characters, excess is 2: a paste ending at position 12 loses positions 10 to 12,
        // one ending at 5 loses 3 to 5.
        cursor.setPosition(std::max(0, end - excess));
        cursor.setPosition(std::max(end, excess), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        memo->setTextCursor(cursor);
        text = memo->toPlainText();
    }
    // After a trim the text is exactly kTextLimit long, so the counter reads 0.
    counter->setText(QString::number(kTextLimit - static_cast<int>(text.size())));
}

void TResultsPage::ShowRecord(const TExame& exam, std::optional<std::uint8_t> age, const QImage& cropped,
                              const QImage& processed)
{
    // The warning is worked out against the limits read from the ini settings on every call.
    SetShownSummary(SummaryOf(exam));
    ShowMeasurementWarning(MeasurementWarning(exam, MeasurementLimitsOf(IniSettings.get())));
    // The optional 8-bit age becomes an optional int, and a missing age stays missing. The data is
    // kept in FCharts so ShowCharts and Clear can redraw from it.
    FCharts = ChartsOf(exam.Figures, age ? std::optional<int>(*age) : std::nullopt);
    ShowCharts();
    ShowPictures(cropped, processed);
}

void TResultsPage::ShowSignature(const TExame& exam, const TSealCheck& seal)
{
    // The label shows only for a signed exam; for an unsigned one it is hidden and emptied, and
    // the memos are left as they are.
    lblSignature->setVisible(exam.Assinado());
    if (!exam.Assinado()) {
        lblSignature->clear();
        return;
    }
    // A non-empty seal warning takes the place of the whole "signed by" sentence, coverage note
    // included.
    QString first = seal.Warning();
    if (first.isEmpty()) {
        first = QStringLiteral("Laudo assinado digitalmente por %1 em %2 às %3: o exame não pode mais ser "
                               "alterado; correções são adendos.")
                    .arg(exam.AssinadoPorNome, NumberFormat::DateToStr(exam.AssinadoEm.date()),
                         exam.AssinadoEm.time().toString(QStringLiteral("HH:mm")));
        if (const QString note = seal.CoverageNote(); !note.isEmpty())
            first += QLatin1Char(' ') + note;
    }
    // Red when the seal is broken, plain bold otherwise. The style is set on every call, so an
    // earlier red look does not stay.
    lblSignature->setStyleSheet(seal.Broken() ? QStringLiteral("font-weight: bold; color: #c00000;")
                                              : QStringLiteral("font-weight: bold;"));
    QStringList lines{first};
    // Each addendum gets its own line after the first, in the order the exam holds them.
    for (const TAdendo& addendum : exam.Adendos)
        lines << QStringLiteral("Adendo de %1 em %2 às %3: %4")
                     .arg(addendum.Autor, NumberFormat::DateToStr(addendum.Momento.date()),
                          addendum.Momento.time().toString(QStringLiteral("HH:mm")), addendum.Texto);
    lblSignature->setText(lines.join(QLatin1Char('\n')));
    // The memos are made read-only here only; Clear and ShowTexts leave that state as it is.
    memDiag->setReadOnly(true);
    memOBS->setReadOnly(true);
}

void TResultsPage::ShowTexts(const QString& diagnosis, const QString& observations)
{
    // A stored text is shown whole, even one longer than the typing limit (written by another program or an
    // older version): the limit applies to typing, never to what the database holds.
    for (const auto& [memo, counter, text] :
         {std::tuple{memDiag, lblDiagLength, diagnosis}, std::tuple{memOBS, lblOBSLength, observations}}) {
        // Without the blocker, setPlainText would fire textChanged, and LimitText would cut a
        // stored text longer than the limit.
        const QSignalBlocker blocker(memo);
        memo->setPlainText(text);
        // The counter stops at 0: a stored text 5 characters over the limit shows 0, not -5.
        counter->setText(QString::number(std::max(0, kTextLimit - static_cast<int>(memo->toPlainText().size()))));
    }
}

void TResultsPage::Clear()
{
    // Leaves the signature label, the memos' read-only state and the buttons' enabled states
    // untouched.
    SetShownSummary({});
    ShowMeasurementWarning({});
    FCharts = TChartData{};
    ShowCharts();
    ShowPictures({}, {});
    ShowTexts({}, {});
    Lbl_ExmDate->clear();
    Pnl_Exm_Time->setVisible(false);
    ShowOutOfDate(false);
}

void TResultsPage::ShowOutOfDate(bool outOfDate) { lblResultsOutOfDate->setVisible(outOfDate); }

// isHidden reflects only the label's own hiding, so the answer holds even while the page itself is
// off screen, when isVisible would be false.
bool TResultsPage::OutOfDateShown() const { return !lblResultsOutOfDate->isHidden(); }

TResultsSummary TResultsPage::ShownSummary() const
{
    // The braces follow TResultsSummary's field order. The three traced figures come from
    // FTracedShown, because lblTracedValue shows them joined into one line by TracedLine.
    return {lblTotalCellsValue->text(), lblTotalAreaValue->text(),    lblDensityValue->text(),
            lblSDValue->text(),         lblMinSizeValue->text(),      lblAvgSizeValue->text(),
            lblMaxSizeValue->text(),    lblHexCellsValue->text(),     lblCVValue->text(),
            lblAvgPaqValue->text(),     lblImgsQttyUsedValue->text(), lblCountedCellsValue->text(),
            ShownPrecision(),           FTracedShown.TracedDensity,   FTracedShown.TracedCV,
            FTracedShown.TracedHexCells};
}

void TResultsPage::SetShownSummary(const TResultsSummary& s)
{
    lblTotalCellsValue->setText(s.TotalCells);
    lblTotalAreaValue->setText(s.TotalArea);
    lblDensityValue->setText(s.Density);
    // The precision reads as "± 3,1 %" only when there is a number; an empty precision or kNoValue
    // leaves the label empty, and ShownPrecision brings kNoValue back.
    const bool precise = !s.DensityPrecision.isEmpty() && s.DensityPrecision != kNoValue;
    lblDensityPrecisionValue->setText(precise ? QStringLiteral("± ") + s.DensityPrecision + QStringLiteral(" %")
                                              : QString());
    lblCountedCellsValue->setText(s.CountedCells);
    lblSDValue->setText(s.SD);
    lblMinSizeValue->setText(s.MinSize);
    lblAvgSizeValue->setText(s.AvgSize);
    lblMaxSizeValue->setText(s.MaxSize);
    lblHexCellsValue->setText(s.HexCells);
    lblCVValue->setText(s.CV);
    lblAvgPaqValue->setText(s.AvgPaq);
    lblImgsQttyUsedValue->setText(s.ImgsQttyUsed);
    // The whole summary is kept so that ShownSummary can return the traced figures separately.
    FTracedShown = s;
    // With no traced density the traced row stays empty.
    lblTracedValue->setText(s.TracedDensity.isEmpty() ? QString() : TracedLine(s));
}

QString TResultsPage::ShownPrecision() const
{
    QString text = lblDensityPrecisionValue->text();
    // An empty precision label next to a shown density means kNoValue was set. When both are
    // empty, the page was cleared and the result is empty too.
    if (text.isEmpty())
        return lblDensityValue->text().isEmpty() ? QString() : kNoValue;
    // Strips what SetShownSummary added: "± 3,1 %" gives back "3,1".
    return text.remove(QStringLiteral("± ")).remove(QStringLiteral(" %"));
}

void TResultsPage::ShowMeasurementWarning(const QString& warning)
{
    lblMeasurementWarning->setText(warning);
    // An empty warning hides the row, and MeasurementWarningShown then reports nothing.
    lblMeasurementWarning->setVisible(!warning.isEmpty());
}

QString TResultsPage::MeasurementWarningShown() const
{
    // Like OutOfDateShown, uses isHidden, so the text is reported even while the page is off
    // screen.
    return lblMeasurementWarning->isHidden() ? QString() : lblMeasurementWarning->text();
}

void TResultsPage::ShowSavedDate(const QString& text)
{
    Lbl_ExmDate->setText(text);
    Pnl_Exm_Time->setVisible(true);
}

void TResultsPage::ShowCharts()
{
    // On the page, titles are 10 points and the density axis starts from 493.
    ShowPolymorphism(*chtPolimorfism->chart(), FCharts, TChartPlace::Page);
    ShowPolymegathism(*chtPolimegatism->chart(), FCharts, TChartPlace::Page);
    ShowDensity(*chtDensXAge->chart(), FCharts, TChartPlace::Page);
}

void TResultsPage::ShowPictures(const QImage& cropped, const QImage& processed)
{
    // The pictures are kept at full size; only the boxes get copies fitted to kPictureWidth by
    // kPictureHeight.
    FCropped = cropped;
    FProcessed = processed;
    imgCropped->setPixmap(Fitted(cropped));
    imgCroppedProcessed->setPixmap(Fitted(processed));
}
