// The page "Resultados" ("Resultados e Laudo"): the statistical summary, the polymorphism, polymegathism and
// density-against-age charts, the two cut-outs of the report frame, the diagnosis and observations with their
// remaining-character counters, the date of the saved examination and the commands that save, print, write
// the PDF or the DICOM object, send the report to the archive and start the other eye.
#pragma once

#include "ResultsSummary.h"
#include "UBSeriesPlot.h"

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <optional>

class QChart;
class QChartView;
class QLabel;
class QPlainTextEdit;
class QToolButton;
struct TExame;

class TResultsPage : public QWidget {
    Q_OBJECT
public:
    // Characters each of the two texts may hold.
    static constexpr int kTextLimit = 245;
    // The size of each cut-out's box; a larger picture is shown scaled down to fit.
    static constexpr int kPictureWidth = 196;
    static constexpr int kPictureHeight = 254;

    explicit TResultsPage(QWidget* parent = nullptr);

    // Cuts the memo's text to the limit (keeping the cursor) and shows how many characters remain.
    static void LimitText(QPlainTextEdit* memo, QLabel* counter);

    // Shows a generated examination: the summary of the results, the polymorphism and polymegathism charts,
    // the density chart at the patient's age today (left empty without an age) and the report frame's two
    // cut-outs. The charts are emptied first, so showing the same results twice gives the same charts.
    void ShowResults(const TExamResults& results, const QImage& cropped, const QImage& processed,
                     std::optional<int> ageToday);
    // Shows a stored examination: its figures as stored, the diagnosis and observations, the charts from the
    // stored counts with the density at the age at the examination (in the chart's title; no point without a
    // known age), and the two pictures read from its files by the caller (a null picture leaves its box empty).
    void ShowStoredResults(const TExame& exam, std::optional<std::uint8_t> ageAtExamination, const QImage& cropped,
                           const QImage& processed);

    // The summary as the labels show it now.
    TResultsSummary ShownSummary() const;
    void SetShownSummary(const TResultsSummary& summary);
    // What the three charts hold.
    const TChartData& Charts() const { return FCharts; }
    // The two cut-outs as shown (null when none).
    const QImage& CroppedPicture() const { return FCropped; }
    const QImage& ProcessedPicture() const { return FProcessed; }
    // Shows the stored date and time in the date panel.
    void ShowSavedDate(const QString& text);

    QLabel* lblTotalCellsValue;
    QLabel* lblTotalAreaValue;
    QLabel* lblDensityValue;
    QLabel* lblSDValue;
    QLabel* lblMinSizeValue;
    QLabel* lblAvgSizeValue;
    QLabel* lblMaxSizeValue;
    QLabel* lblHexCellsValue;
    QLabel* lblCVValue;
    QLabel* lblAvgPaqValue;
    QLabel* lblImgsQttyUsedValue;
    QChartView* chtPolimorfism;
    QChartView* chtPolimegatism;
    QChartView* chtDensXAge;
    QLabel* imgCropped;
    QLabel* imgCroppedProcessed;
    QPlainTextEdit* memDiag;
    QPlainTextEdit* memOBS;
    QLabel* lblDiagLength;
    QLabel* lblOBSLength;
    QWidget* Pnl_Exm_Time;
    QLabel* Lbl_ExmDate;
    QToolButton* spb_Save_Exame;
    QToolButton* spbPrintPreview;
    QToolButton* spbSavePDF;
    QToolButton* spbSaveDicom;
    QToolButton* spbSendPacs;
    QToolButton* spbOutroOlho;

private:
    void ShowCharts();
    void ShowPictures(const QImage& cropped, const QImage& processed);

    TChartData FCharts;
    QImage FCropped;
    QImage FProcessed;
};
