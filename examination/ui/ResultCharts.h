// The three result charts drawn with Qt Charts from their series data, the same way on the results page and
// on the printed report.
#pragma once

#include "UBSeriesPlot.h"

class QChart;

// Where a chart is drawn: the page lets the density axis grow with the data, the report fixes it.
enum class TChartPlace { Page, Report };

// Each replaces the chart's series and axes with the data's; legends are hidden and titles bold blue.
void ShowPolymorphism(QChart& chart, const TChartData& data, TChartPlace place);
void ShowPolymegathism(QChart& chart, const TChartData& data, TChartPlace place);
void ShowDensity(QChart& chart, const TChartData& data, TChartPlace place);
