// What the three result charts hold: the polymorphism slices, the polymegathism bars and the density-against-
// age lines, built as plain data (no screen needed) from an examination's results or from stored values. The
// results page and the printed report draw the same data.
#pragma once

#include "ExamResults.h"

#include <QColor>
#include <QPointF>
#include <QString>
#include <array>
#include <optional>
#include <vector>

struct TPieSlice {
    QString Label; // "4 lados" .. "N lados"
    double Value = 0.0;
    QColor Colour;
    bool operator==(const TPieSlice&) const = default;
};

struct TBarPoint {
    double X = 0.0; // 100 .. 700, the class of the bar
    double Value = 0.0;
    QColor Colour;
    bool operator==(const TBarPoint&) const = default;
};

// How a line series of the density chart is drawn.
enum class TLineLook { Reference, Limit, PatientPoint };

struct TLineSeries {
    TLineLook Look = TLineLook::Reference;
    std::vector<QPointF> Points;
    bool operator==(const TLineSeries&) const = default;
};

inline constexpr int kDensitySeriesCount = 4;

// The series of the three charts with the title of the density chart, which the stored variant changes.
struct TChartData {
    std::vector<TPieSlice> Polymorphism;
    std::vector<TBarPoint> Polymegathism;
    std::array<TLineSeries, kDensitySeriesCount> Density{
        TLineSeries{TLineLook::Reference, {}}, TLineSeries{TLineLook::Limit, {}}, TLineSeries{TLineLook::Limit, {}},
        TLineSeries{TLineLook::PatientPoint, {}}};
    QString DensityTitle = QStringLiteral("Densidade Endotelial X Idade");
    bool operator==(const TChartData&) const = default;
};

// The fixed look of the charts: titles, axis captions and ranges, series colours.
namespace ChartLook {
inline const QString kPolymorphismTitle = QStringLiteral("Polimorfismo");
inline const QString kPolymegathismTitle = QStringLiteral("Polimegatismo");
inline const QString kDensityTitle = QStringLiteral("Densidade Endotelial X Idade");
inline const QString kPolymorphismAxis = QStringLiteral("% do total de células");
inline const QString kAreaAxis = QStringLiteral("Área (µm²)");
inline const QString kCountAxis = QStringLiteral("Qtde.");
inline const QColor kBarColour{111, 215, 152};
inline const QColor kReferenceColour{0, 128, 128}; // teal
inline const QColor kLimitColour{255, 0, 0};
inline const QColor kPatientColour{0, 0, 255};
// The side classes in plotting order with their labels and colours.
inline const std::array<QString, 5> kSideLabels{QStringLiteral("4 lados"), QStringLiteral("5 lados"),
                                                QStringLiteral("6 lados"), QStringLiteral("7 lados"),
                                                QStringLiteral("N lados")};
inline const std::array<QColor, 5> kSideColours{QColor(192, 19, 15), QColor(255, 114, 0), QColor(111, 215, 152),
                                                QColor(203, 235, 255), QColor(12, 58, 144)};
} // namespace ChartLook

// The range of the density chart's left axis: the place's own range, widened by steps of 500 cells/mm² until it
// holds every point of the data, the patient's among them.
struct TAxisRange {
    double Min = 0.0;
    double Max = 0.0;
    bool operator==(const TAxisRange&) const = default;
};
TAxisRange DensityAxisRange(const TChartData& data, TAxisRange fixed);

// The five side counts in plotting order: 4, 5, 6, 7 and other sides.
using TSideCounts = std::array<uint16_t, 5>;
TSideCounts SideCountsOf(const TCellFigures& figures);

// Fills the three charts' series from a result set, or from stored values for the review. Holds references to
// the series and to the results; the caller keeps both alive while it plots.
class TBSeriesPlot {
public:
    TBSeriesPlot(std::vector<TPieSlice>& polymorphism, const TExamResults& results,
                 std::array<TLineSeries, kDensitySeriesCount>& density, std::vector<TBarPoint>& polymegathism);
    // Over the series of one chart set, with its results.
    TBSeriesPlot(TChartData& charts, const TExamResults& results);

    // Empties every series of the three charts.
    void ClearSeries();
    // One slice per side class whose count is not 0, in the order 4, 5, 6, 7, other sides.
    void PlotPolymorphism();
    // Seven bars at 100 (below 200 µm²) .. 700 (more than 699 µm²), zero counts included.
    void PlotPolymegathism();
    // The three reference lines from age 1 to 100 and the patient's density at the age (100 from 101 on).
    void PlotDensityForAge(int age);

    // The review's variants over stored values. ClearCharts empties the pie, the bars and the four lines.
    void ClearCharts() { ClearSeries(); }
    void PlotStoredPolymorphism(const TSideCounts& counts);
    // The bins largest first, as stored.
    void PlotStoredPolymegathism(const TAreaBins& bins);
    // As PlotDensityForAge with the stored density; the title becomes "Densidade endotelial x Idade (<age>
    // anos)" when plotting over a chart set.
    void PlotStoredDensity(int age, int density);

private:
    void PlotDensity(int age, double density);


    std::vector<TPieSlice>& FPolymorphism;
    const TExamResults& FResults;
    std::array<TLineSeries, kDensitySeriesCount>& FDensity;
    std::vector<TBarPoint>& FPolymegathism;
    QString* FDensityTitle = nullptr;
};

// The three charts of an examination's figures: the side counts, the area bins, and the density at the age on
// the examination day with the age in the title; the density chart has no points without a known age.
TChartData ChartsOf(const TCellFigures& figures, std::optional<int> age);
