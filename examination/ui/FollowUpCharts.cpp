/*
 * Fills a QChart with the follow-up's charts. Each function first resets the chart with a bottom
 * legend, then builds one date axis spanning the measured rows of every eye and a value axis, and
 * attaches one line per eye (two per eye for the shape chart) in that eye's colour. The density
 * chart also gathers every eye's baseline into a single scatter series. Only rows with Measured
 * set add points or widen the date range. The axes and series are created here and handed to the
 * chart through addAxis and addSeries.
 */
#include "FollowUpCharts.h"

#include "ReportPainter.h"
#include "ResultCharts.h"

#include <QChart>
#include <QDateTimeAxis>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace {

// Indexed by TFollowUpEye::Eye, so Eye must be 0 or 1; 0 is captioned OD and 1 OS by the callers.
const QColor kEyeColours[2] = {QColor(0, 0, 255), QColor(0, 128, 0)};
const QColor kBaselineColour(255, 114, 0);

// QDateTimeAxis plots milliseconds since the epoch; each date is placed at its local start of day.
qreal At(const QDate& date) { return qreal(date.startOfDay().toMSecsSinceEpoch()); }

// The program's chart look with the legend under the plot: the eyes and the baseline are told apart there.
void Reset(QChart& chart, const QString& title)
{
    ResetChart(chart, title, 9);
    chart.legend()->setVisible(true);
    chart.legend()->setAlignment(Qt::AlignBottom);
    chart.legend()->setFont(ReportPage::Face(false, 7, false));
}

// The date axis over every measured examination of both eyes, half a month either side; around today without
// any.
QDateTimeAxis* DateAxis(const TFollowUp& followUp)
{
    // An invalid QDate means no measured row seen yet, so the first measured date sets both ends.
    QDate first, last;
    for (const TFollowUpEye& eye : followUp.Eyes) {
        for (const TFollowUpRow& row : eye.Rows) {
            if (!row.Measured)
                continue;
            if (!first.isValid() || row.Date < first)
                first = row.Date;
            if (!last.isValid() || row.Date > last)
                last = row.Date;
        }
    }
    // With no measured row the axis spans 30 days centred on today.
    if (!first.isValid())
        first = last = QDate::currentDate();
    auto* axis = new QDateTimeAxis;
    axis->setFormat(QStringLiteral("dd/MM/yyyy"));
    // Example: measured dates 10/03 and 20/09 of one year give an axis from 23/02 to 05/10.
    axis->setRange(first.addDays(-15).startOfDay(), last.addDays(15).startOfDay());
    axis->setTickCount(6);
    axis->setLabelsFont(ReportPage::Face(false, 7, false));
    axis->setTitleText(QStringLiteral("Data do exame"));
    axis->setTitleFont(ReportPage::Face(false, 7, false));
    return axis;
}

QValueAxis* ValueAxis(double low, double high, const QString& title)
{
    auto* axis = new QValueAxis;
    axis->setRange(low, high);
    // Whole numbers only on the value labels.
    axis->setLabelFormat(QStringLiteral("%.0f"));
    axis->setLabelsFont(ReportPage::Face(false, 7, false));
    axis->setTitleText(title);
    axis->setTitleFont(ReportPage::Face(false, 7, false));
    return axis;
}

// A line with a point at each measured examination of the eye, of the value value picks.
QLineSeries* EyeLine(const TFollowUpEye& eye, const QString& name, const QColor& colour, Qt::PenStyle style,
                     double (*value)(const TFollowUpRow&))
{
    // value picks the plotted figure of a row; the callers' captureless lambdas convert to this
    // function pointer.
    auto* line = new QLineSeries;
    line->setName(name);
    QPen pen(colour);
    pen.setWidth(2);
    pen.setStyle(style);
    line->setPen(pen);
    line->setPointsVisible(true);
    for (const TFollowUpRow& row : eye.Rows) {
        // Unmeasured rows are skipped, so the line joins the neighbouring measured points
        // directly.
        if (row.Measured)
            line->append(At(row.Date), value(row));
    }
    return line;
}

// attachAxis needs the series already in the chart, so it is added first; the callers add the axes
// before calling this.
void Attach(QChart& chart, QAbstractSeries* series, QAbstractAxis* x, QAbstractAxis* y)
{
    chart.addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

} // namespace

void ShowFollowUpDensity(QChart& chart, const TFollowUp& followUp)
{
    Reset(chart, QStringLiteral("Densidade endotelial x Data"));
    // The largest measured density of both eyes; stays 0 when nothing is measured.
    double high = 0;
    for (const TFollowUpEye& eye : followUp.Eyes)
        for (const TFollowUpRow& row : eye.Rows)
            high = row.Measured ? std::max(high, row.DensityValue) : high;
    QDateTimeAxis* x = DateAxis(followUp);
    // The top is rounded up to a multiple of 500 but never below 3500: a maximum of 3720 gives
    // 4000, one of 2800 gives 3500.
    QValueAxis* y = ValueAxis(0, std::max(3500.0, std::ceil(high / 500.0) * 500.0), QStringLiteral("cél/mm²"));
    chart.addAxis(x, Qt::AlignBottom);
    chart.addAxis(y, Qt::AlignLeft);
    // One series holds both eyes' baselines, so the legend shows a single "Referência" entry.
    auto* baselines = new QScatterSeries;
    baselines->setName(QStringLiteral("Referência"));
    baselines->setMarkerShape(QScatterSeries::MarkerShapeRotatedRectangle);
    baselines->setMarkerSize(13);
    baselines->setColor(kBaselineColour);
    baselines->setBorderColor(kBaselineColour.darker(130));
    for (const TFollowUpEye& eye : followUp.Eyes) {
        Attach(chart,
               EyeLine(eye, eye.Eye == 0 ? QStringLiteral("OD") : QStringLiteral("OS"), kEyeColours[eye.Eye],
                       Qt::SolidLine, [](const TFollowUpRow& row) { return row.DensityValue; }),
               x, y);
        // BaselineRow is -1 for an eye without a baseline, otherwise an index into Rows.
        if (eye.BaselineRow >= 0) {
            const TFollowUpRow& row = eye.Rows[static_cast<std::size_t>(eye.BaselineRow)];
            baselines->append(At(row.Date), row.DensityValue);
        }
    }
    Attach(chart, baselines, x, y);
}

void ShowFollowUpShape(QChart& chart, const TFollowUp& followUp)
{
    Reset(chart, QStringLiteral("CV e células hexagonais x Data"));
    QDateTimeAxis* x = DateAxis(followUp);
    // CV and the hexagonal share are both percentages, so they share a fixed 0 to 100 axis.
    QValueAxis* y = ValueAxis(0, 100, QStringLiteral("%"));
    chart.addAxis(x, Qt::AlignBottom);
    chart.addAxis(y, Qt::AlignLeft);
    for (const TFollowUpEye& eye : followUp.Eyes) {
        const QString side = eye.Eye == 0 ? QStringLiteral("OD") : QStringLiteral("OS");
        // Each eye has its CV as a solid line and its hexagonal share dashed, both in the eye's
        // colour.
        Attach(chart,
               EyeLine(eye, QStringLiteral("CV ") + side, kEyeColours[eye.Eye], Qt::SolidLine,
                       [](const TFollowUpRow& row) { return row.CVPercent; }),
               x, y);
        Attach(chart,
               EyeLine(eye, QStringLiteral("Hexagonais ") + side, kEyeColours[eye.Eye], Qt::DashLine,
                       [](const TFollowUpRow& row) { return row.HexagonalPercent; }),
               x, y);
    }
}
