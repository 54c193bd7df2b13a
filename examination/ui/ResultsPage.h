// The page "Resultados" ("Resultados e Laudo"): the statistical summary, the polymorphism, polymegathism and
// density-against-age charts, the two cut-outs of the report frame, the diagnosis and observations with their
// remaining-character counters, the date of the saved examination and the commands that save, print, write
// the PDF or the DICOM object, send the report to the archive and start the other eye.
#pragma once

#include "ExamSignatures.h"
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

    // Shows an examination record (generated and not saved yet, just saved, or stored and reviewed): its
    // figures, the charts of its counts with the density at the patient's age on the examination day (no point
    // without a known age) and the report frame's two cut-outs (a null picture leaves its box empty). The
    // charts are made anew, so showing the same record twice gives the same charts.
    void ShowRecord(const TExame& exam, std::optional<std::uint8_t> age, const QImage& cropped,
                    const QImage& processed);
    // Puts the texts of a stored record in the memos, whole (even beyond the typing limit).
    void ShowTexts(const QString& diagnosis, const QString& observations);
    // Empties the page: figures, charts, pictures, texts, the saved date and the out-of-date notice.
    void Clear();
    // Says plainly that the results shown no longer match the frames, or hides that notice.
    void ShowOutOfDate(bool outOfDate);
    bool OutOfDateShown() const;

    // The summary as the labels show it now.
    TResultsSummary ShownSummary() const;
    // The measurement's warning as shown, or empty when none is.
    QString MeasurementWarningShown() const;
    // What the three charts hold.
    const TChartData& Charts() const { return FCharts; }
    // The two cut-outs as shown (null when none).
    const QImage& CroppedPicture() const { return FCropped; }
    const QImage& ProcessedPicture() const { return FProcessed; }
    // Shows the stored date and time in the date panel.
    void ShowSavedDate(const QString& text);
    // Shows who signed the record (or, when its seal broke, the warning that says what changed) and its addenda,
    // and makes its texts read-only; hides them for an unsigned one.
    void ShowSignature(const TExame& exam, const TSealCheck& seal);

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
    QLabel* lblCountedCellsValue;     // the cells counted over the frames in use
    QLabel* lblDensityPrecisionValue; // "± 3,1 %" beside the density
    QLabel* lblTracedValue;           // "Por bordas": the traced cells' density, CV and hexagonal share
    QLabel* lblMeasurementWarning;    // too few cells or too wide a precision, in words
    QLabel* lblResultsOutOfDate;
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
    QToolButton* spbSignReport; // "Assinar laudo"
    QToolButton* spbAddendum;   // "Adendo"
    QLabel* lblSignature;       // who signed, when, and the addenda

private:
    void SetShownSummary(const TResultsSummary& summary);
    TResultsSummary FTracedShown; // the traced figures lblTracedValue shows
    void ShowMeasurementWarning(const QString& warning);
    QString ShownPrecision() const;
    void ShowCharts();
    void ShowPictures(const QImage& cropped, const QImage& processed);

    TChartData FCharts;
    QImage FCropped;
    QImage FProcessed;
};
