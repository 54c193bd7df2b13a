// The three result charts drawn with Qt Charts from their series data, the same way on the results page and
// on the printed report.
#pragma once

#include "UBSeriesPlot.h"

#include <QString>

class QChart;

// Where a chart is drawn: the page lets the density axis grow with the data, the report fixes it.
enum class TChartPlace { Page, Report };

// Empties a chart of its series and axes and gives it the program's look: a bold blue title of titlePoints,
// 2-pixel margins, square corners, no animation, no legend.
void ResetChart(QChart& chart, const QString& title, double titlePoints);

// Each replaces the chart's series and axes with the data's; legends are hidden and titles bold blue.
void ShowPolymorphism(QChart& chart, const TChartData& data, TChartPlace place);
void ShowPolymegathism(QChart& chart, const TChartData& data, TChartPlace place);
void ShowDensity(QChart& chart, const TChartData& data, TChartPlace place);
