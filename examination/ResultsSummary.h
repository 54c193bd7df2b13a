// The texts of the results summary ("Resumo estatístico"): from an examination's results when the report is
// generated, from a stored examination when it is reviewed. The report prints these texts as shown.
#pragma once

#include "ExamResults.h"

#include <QString>

struct TExame;

struct TResultsSummary {
    QString TotalCells;   // integer
    QString TotalArea;    // "0.0000" mm²
    QString Density;      // integer cells/mm²
    QString SD;           // "0.00"
    QString MinSize;      // "0.00" µm²
    QString AvgSize;      // "0.00" µm²
    QString MaxSize;      // "0.00" µm²
    QString HexCells;     // six-sided share of the cells, percent, "00"
    QString CV;           // percent, "00"
    QString AvgPaq;       // "#000" µm
    QString ImgsQttyUsed; // frames used, integer

    bool operator==(const TResultsSummary&) const = default;
};

// The summary of a result set, in the decimal separator of the process.
TResultsSummary SummaryOf(const TExamResults& results);
// The summary of a stored examination: its columns formatted as above (the thickness as the plain number).
TResultsSummary SummaryOf(const TExame& exam);

// Six-sided cells as a percentage of all counted cells, "00"; "00" when no cell was counted.
QString HexagonalPercentText(uint16_t sides6, uint16_t cellCount);
