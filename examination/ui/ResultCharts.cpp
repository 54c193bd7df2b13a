/*
 * Fills a QChart with one of the three result charts from TChartData, so the results page and the
 * printed report draw them the same way. Each Show function first calls ResetChart, which throws
 * away the previous series and axes, and then builds fresh ones that the chart takes over once
 * added. TChartPlace changes only three things: the title size, the polymorphism chart's
 * background and the density axis's starting range. ShowPolymegathism ignores it.
 */
#include "ResultCharts.h"

#include "ReportPainter.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QScatterSeries>
#include <QValueAxis>
#include <cmath>

namespace {

// Background of the polymorphism chart on the report only; on the page that chart keeps its own
// background.
const QColor kSilver(192, 192, 192);

// Titles are 9 points on the report and 10 on the page.
void Reset(QChart& chart, const QString& title, TChartPlace place)
{
    ResetChart(chart, title, place == TChartPlace::Report ? 9 : 10);
}

// Ticks start at anchor and step by interval; with anchor 500 and interval 500 they fall at 500,
// 1000, 1500 and so on. Labels have no decimals, and labels and title use the 7-point non-Verdana
// face. The axis belongs to no chart until the caller adds it.
QValueAxis* ValueAxis(double min, double max, double interval, const QString& title, double anchor)
{
    auto* axis = new QValueAxis;
    axis->setRange(min, max);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(anchor);
    axis->setTickInterval(interval);
    axis->setLabelFormat(QStringLiteral("%.0f"));
    axis->setLabelsFont(ReportPage::Face(false, 7, false));
    axis->setTitleText(title);
    axis->setTitleFont(ReportPage::Face(false, 7, false));
    return axis;
}

} // namespace

void ResetChart(QChart& chart, const QString& title, double titlePoints)
{
    // removeAllSeries deletes the series, but removeAxis only detaches an axis, hence the explicit
    // delete. The loop walks the list that axes() returned by value, so removing axes does not
    // change what it iterates.
    chart.removeAllSeries();
    for (QAbstractAxis* axis : chart.axes()) {
        chart.removeAxis(axis);
        delete axis;
    }
    chart.setTitle(title);
    chart.setTitleBrush(QColor(Qt::blue));
    chart.setTitleFont(ReportPage::Face(false, titlePoints, true));
    chart.legend()->hide();
    chart.setAnimationOptions(QChart::NoAnimation);
    chart.setMargins(QMargins(2, 2, 2, 2));
    chart.setBackgroundRoundness(0);
}

void ShowPolymorphism(QChart& chart, const TChartData& data, TChartPlace place)
{
    Reset(chart, ChartLook::kPolymorphismTitle, place);
    if (place == TChartPlace::Report)
        chart.setBackgroundBrush(kSilver);
    auto* pie = new QPieSeries;
    for (const TPieSlice& s : data.Polymorphism) {
        // The slice text is the label and the value rounded to a whole number: a slice "X" of 57.6
        // reads "X: 58". The slice's size uses the unrounded value.
        QPieSlice* slice = pie->append(s.Label + QStringLiteral(": ") + QString::number(s.Value, 'f', 0), s.Value);
        slice->setColor(s.Colour);
        slice->setLabelVisible(true);
        slice->setLabelFont(ReportPage::Face(false, 7, false));
    }
    // The pie takes 60 % of the plot area, leaving the rest for the labels drawn outside it.
    pie->setPieSize(0.6);
    chart.addSeries(pie);
}

void ShowPolymegathism(QChart& chart, const TChartData& data, TChartPlace /*place*/)
{
    // The place is ignored: this chart always has the page's 10-point title and no silver
    // background.
    Reset(chart, ChartLook::kPolymegathismTitle, TChartPlace::Page);
    auto* bars = new QBarSeries;
    auto* set = new QBarSet(ChartLook::kPolymegathismTitle);
    set->setColor(ChartLook::kBarColour);
    set->setBorderColor(ChartLook::kBarColour.darker(130));
    for (const TBarPoint& bar : data.Polymegathism)
        set->append(bar.Value);
    bars->append(set);
    bars->setLabelsVisible(true);
    bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    bars->setBarWidth(0.7);
    chart.addSeries(bars);

    // Bar k stands at 100 * (k + 1) µm²: the axis runs from 0 to 700 in steps of 100 over the bar positions.
    auto* x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Labels sit on the positions -1 to 6 with the texts 0 to 700, so bar 0 at position 0 reads
    // 100 and position -1 carries the 0 at the left end. The range up to 6.5 leaves half a slot
    // after the seventh bar.
    for (int k = -1; k <= 6; ++k)
        x->append(QString::number(100 * (k + 1)), k);
    x->setRange(-1, 6.5);
    x->setTitleText(ChartLook::kAreaAxis);
    x->setTitleFont(ReportPage::Face(false, 7, false));
    x->setLabelsFont(ReportPage::Face(false, 7, false));
    chart.addAxis(x, Qt::AlignBottom);
    bars->attachAxis(x);
    double highest = 0;
    for (const TBarPoint& bar : data.Polymegathism)
        highest = std::max(highest, bar.Value);
    auto* y = new QValueAxis;
    // The headroom of 20 % leaves room for the value labels drawn outside the bars: a highest bar
    // of 50 gives an axis of 0 to 60. With no bars, or only zeros, the axis runs 0 to 1 so its
    // range is never empty.
    y->setRange(0, highest > 0 ? highest * 1.2 : 1);
    y->setLabelFormat(QStringLiteral("%.0f"));
    y->setTitleText(ChartLook::kCountAxis);
    y->setTitleFont(ReportPage::Face(false, 7, false));
    y->setLabelsFont(ReportPage::Face(false, 7, false));
    chart.addAxis(y, Qt::AlignLeft);
    bars->attachAxis(y);
}

void ShowDensity(QChart& chart, const TChartData& data, TChartPlace place)
{
    Reset(chart, data.DensityTitle, place);
    // Series are collected first and attached to the axes only after both the series and the axes
    // are in the chart, as attachAxis needs.
    std::vector<QAbstractSeries*> added;
    for (const TLineSeries& line : data.Density) {
        if (line.Look == TLineLook::PatientPoint) {
            auto* point = new QScatterSeries;
            point->setMarkerShape(QScatterSeries::MarkerShapeRotatedRectangle);
            point->setMarkerSize(10);
            point->setColor(ChartLook::kPatientColour);
            point->setBorderColor(ChartLook::kPatientColour);
            point->append(QList<QPointF>(line.Points.begin(), line.Points.end()));
            point->setPointLabelsVisible(true);
            // Each label shows the point's x value.
            point->setPointLabelsFormat(QStringLiteral("@xPoint"));
            point->setPointLabelsFont(ReportPage::Face(false, 7, false));
            added.push_back(point);
            continue;
        }
        auto* series = new QLineSeries;
        // A Reference line is solid and 2 px wide. Any other line takes the limit colour at 1 px,
        // and only Limit is dash-dotted.
        QPen pen(line.Look == TLineLook::Reference ? ChartLook::kReferenceColour : ChartLook::kLimitColour);
        pen.setWidth(line.Look == TLineLook::Reference ? 2 : 1);
        if (line.Look == TLineLook::Limit)
            pen.setStyle(Qt::DashDotLine);
        series->setPen(pen);
        series->append(QList<QPointF>(line.Points.begin(), line.Points.end()));
        added.push_back(series);
    }
    for (QAbstractSeries* series : added)
        chart.addSeries(series);
    // The horizontal axis is fixed at 0 to 100, with a tick every 10.
    QValueAxis* x = ValueAxis(0, 100, 10, QString(), 0);
    // The report's axis runs 500..3500 and the page's from 493, both widened to hold the patient's point: a
    // density beyond them would otherwise be no point at all.
    const TAxisRange range = DensityAxisRange(data, place == TChartPlace::Report ? TAxisRange{500, 3500}
                                                                                 : TAxisRange{493, 3500});
    // Ticks fall every 500 from the range's bottom, so a minimum widened for the patient's point
    // still gets a label.
    QValueAxis* y = ValueAxis(range.Min, range.Max, 500, QString(), range.Min);
    chart.addAxis(x, Qt::AlignBottom);
    chart.addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries* series : added) {
        series->attachAxis(x);
        series->attachAxis(y);
    }
}
