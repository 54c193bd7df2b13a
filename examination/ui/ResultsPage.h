// The page "Resultados": diagnosis and observations with their remaining-character counters, and the
// commands that save, print and start the other eye. The results work adds the figures and charts.
#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>

struct TExame;
class QImage;
class QLabel;
class QPlainTextEdit;
class QToolButton;

class TResultsPage : public QWidget {
    Q_OBJECT
public:
    // Characters each of the two texts may hold.
    static constexpr int kTextLimit = 245;

    explicit TResultsPage(QWidget* parent = nullptr);

    // Cuts the memo's text to the limit (keeping the cursor) and shows how many characters remain.
    static void LimitText(QPlainTextEdit* memo, QLabel* counter);

    // Fills the page from a stored examination: the summary figures, the charts (the density chart only with a
    // known age) and the two pictures (a null picture leaves its view empty).
    void ShowStoredResults(const TExame& exam, std::optional<std::uint8_t> age, const QImage& crop,
                           const QImage& processed);

    QPlainTextEdit* memDiag;
    QPlainTextEdit* memOBS;
    QLabel* lblDiagLength;
    QLabel* lblOBSLength;
    QToolButton* spb_Save_Exame;
    QToolButton* spbPrintPreview;
    QToolButton* spbOutroOlho;
    // The summary figures ("Resumo estatístico") and the report frame's two pictures.
    QLabel* lblTotalCellsValue;
    QLabel* lblTotalAreaValue;
    QLabel* lblDensityValue;
    QLabel* lblSDValue;
    QLabel* lblMinSizeValue;
    QLabel* lblAvgSizeValue;
    QLabel* lblMaxSizeValue;
    QLabel* lblHexCellsValue;
    QLabel* lblCVValue;
    QLabel* lblPachymetryValue;
    QLabel* lblImgsQttyUsedValue;
    QLabel* imgCropped;
    QLabel* imgCroppedProcessed;
};
