#include "ResultsPage.h"

#include "NumberFormat.h"
#include "Records.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QToolButton>

namespace {

QToolButton* Command(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    return button;
}

} // namespace

TResultsPage::TResultsPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tbsResults"));
    memDiag = new QPlainTextEdit(this);
    memDiag->setObjectName(QStringLiteral("memDiag"));
    memOBS = new QPlainTextEdit(this);
    memOBS->setObjectName(QStringLiteral("memOBS"));
    lblDiagLength = new QLabel(QString::number(kTextLimit), this);
    lblDiagLength->setObjectName(QStringLiteral("lblDiagLength"));
    lblOBSLength = new QLabel(QString::number(kTextLimit), this);
    lblOBSLength->setObjectName(QStringLiteral("lblOBSLength"));
    spb_Save_Exame = Command(this, "spb_Save_Exame", QStringLiteral("Salvar"));
    spbPrintPreview = Command(this, "spbPrintPreview", QStringLiteral("Imprimir"));
    spbPrintPreview->setEnabled(false);
    spbOutroOlho = Command(this, "spbOutroOlho", QStringLiteral("Outro olho"));
    spbOutroOlho->setEnabled(false);
    const auto value = [this](const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        return label;
    };
    lblTotalCellsValue = value("lblTotalCellsValue");
    lblTotalAreaValue = value("lblTotalAreaValue");
    lblDensityValue = value("lblDensityValue");
    lblSDValue = value("lblSDValue");
    lblMinSizeValue = value("lblMinSizeValue");
    lblAvgSizeValue = value("lblAvgSizeValue");
    lblMaxSizeValue = value("lblMaxSizeValue");
    lblHexCellsValue = value("lblHexCellsValue");
    lblCVValue = value("lblCVValue");
    lblPachymetryValue = value("lblPachymetryValue");
    lblImgsQttyUsedValue = value("lblImgsQttyUsedValue");
    imgCropped = value("imgCropped");
    imgCroppedProcessed = value("imgCroppedProcessed");
    for (QLabel* picture : {imgCropped, imgCroppedProcessed}) {
        picture->setFixedSize(196, 254);
        picture->setAlignment(Qt::AlignCenter);
    }
    connect(memDiag, &QPlainTextEdit::textChanged, this, [this] { LimitText(memDiag, lblDiagLength); });
    connect(memOBS, &QPlainTextEdit::textChanged, this, [this] { LimitText(memOBS, lblOBSLength); });

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Diagnóstico"), this), 0, 0);
    layout->addWidget(lblDiagLength, 0, 1, Qt::AlignRight);
    layout->addWidget(memDiag, 1, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Observações"), this), 2, 0);
    layout->addWidget(lblOBSLength, 2, 1, Qt::AlignRight);
    layout->addWidget(memOBS, 3, 0, 1, 2);
    auto* commands = new QHBoxLayout;
    commands->addStretch();
    commands->addWidget(spb_Save_Exame);
    commands->addWidget(spbPrintPreview);
    commands->addWidget(spbOutroOlho);
    layout->addLayout(commands, 4, 0, 1, 2);
    auto* summary = new QGridLayout;
    const std::pair<const char*, QLabel*> rows[] = {
        {"Total de células:", lblTotalCellsValue},      {"Área analisada (mm²):", lblTotalAreaValue},
        {"Densidade (cel/mm²):", lblDensityValue},      {"Desvio Padrão:", lblSDValue},
        {"Área Mínima (µm²):", lblMinSizeValue},        {"Área Média (µm²):", lblAvgSizeValue},
        {"Área Máxima (µm²):", lblMaxSizeValue},        {"Células Hexagonais (%):", lblHexCellsValue},
        {"Coef. de Variação (%):", lblCVValue},         {"Paquimetria Média (µm):", lblPachymetryValue},
        {"Nº imgs usadas:", lblImgsQttyUsedValue}};
    int row = 0;
    for (const auto& [caption, label] : rows) {
        summary->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        summary->addWidget(label, row++, 1);
    }
    layout->addLayout(summary, 0, 2, 4, 1);
    auto* pictures = new QHBoxLayout;
    pictures->addWidget(imgCropped);
    pictures->addWidget(imgCroppedProcessed);
    layout->addLayout(pictures, 0, 3, 4, 1);
    layout->setRowStretch(5, 1);
}

void TResultsPage::ShowStoredResults(const TExame& exam, std::optional<std::uint8_t> age, const QImage& crop,
                                     const QImage& processed)
{
    Q_UNUSED(age); // the density chart comes with the charts of the page
    const TCellFigures& f = exam.Figures;
    lblTotalCellsValue->setText(QString::number(f.CellCount));
    lblTotalAreaValue->setText(NumberFormat::FormatFloat(QStringLiteral("0.0000"), f.AnalysedArea));
    lblDensityValue->setText(QString::number(f.Density));
    lblSDValue->setText(NumberFormat::FormatFloat(QStringLiteral("0.00"), f.AreaSD));
    lblMinSizeValue->setText(NumberFormat::FormatFloat(QStringLiteral("0.00"), f.MinArea));
    lblAvgSizeValue->setText(NumberFormat::FormatFloat(QStringLiteral("0.00"), f.MeanArea));
    lblMaxSizeValue->setText(NumberFormat::FormatFloat(QStringLiteral("0.00"), f.MaxArea));
    // An examination without cells has no hexagonal share: 0.
    const double hexagonal = f.CellCount == 0 ? 0.0 : 100.0 * f.Sides6 / f.CellCount;
    lblHexCellsValue->setText(NumberFormat::FormatFloat(QStringLiteral("00"), hexagonal));
    lblCVValue->setText(NumberFormat::FormatFloat(QStringLiteral("00"), f.AreaCV * 100.0));
    lblPachymetryValue->setText(QString::number(exam.PaqMed));
    lblImgsQttyUsedValue->setText(QString::number(exam.TotalIMG));
    imgCropped->setPixmap(crop.isNull() ? QPixmap() : QPixmap::fromImage(crop));
    imgCroppedProcessed->setPixmap(processed.isNull() ? QPixmap() : QPixmap::fromImage(processed));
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
        cursor.setPosition(std::max(0, end - excess));
        cursor.setPosition(std::max(end, excess), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        memo->setTextCursor(cursor);
        text = memo->toPlainText();
    }
    counter->setText(QString::number(kTextLimit - static_cast<int>(text.size())));
}
