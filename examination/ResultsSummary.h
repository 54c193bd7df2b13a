// The texts of the results summary ("Resumo estatístico") of an examination record: the one generated and not
// yet saved, the one just saved, or a stored one reviewed. The results page and the report show these texts.
#pragma once

#include "CellFigures.h"

#include <QString>

struct TExame;

struct TResultsSummary {
    QString TotalCells;   // integer
    QString TotalArea;    // "0.000" mm², the three decimals the record holds
    QString Density;      // integer cells/mm²
    QString SD;           // "0.00"
    QString MinSize;      // "0.00" µm²
    QString AvgSize;      // "0.00" µm²
    QString MaxSize;      // "0.00" µm²
    QString HexCells;     // six-sided share of the cells, percent, "00"
    QString CV;           // percent, "00"
    QString AvgPaq;       // "#000" µm, or kNoValue when nothing was measured
    QString ImgsQttyUsed; // frames used, integer
    QString CountedCells; // cells counted over the frames in use, or kNoValue for a record stored before
    QString DensityPrecision; // "3,1" percent (95 %), or kNoValue
    // The figures of the cells traced along their borders ("Por bordas"), or kNoValue each when the record has none:
    // density (integer cells/mm²), CV (percent, "00") and hexagonal share (percent, "00").
    QString TracedDensity;
    QString TracedCV;
    QString TracedHexCells;

    bool operator==(const TResultsSummary&) const = default;
};

// What a figure that was not measured shows, on the page and on paper.
inline const QString kNoValue = QStringLiteral("—");

// The summary of a record, in the decimal separator of the process.
TResultsSummary SummaryOf(const TExame& exam);

// The traced figures in one line, "2512 cel/mm² · CV 28 % · hexagonais 46 %", or kNoValue without them.
QString TracedLine(const TResultsSummary& summary);

// The density with its precision as the page and the paper show it: "2624 ± 3,1 %", or the density alone.
QString DensityWithPrecision(const TResultsSummary& summary);

// A coefficient of variation (a fraction: 0.28) as a percentage, "00": the tessellation's and the traced cells'
// alike.
QString CVPercentText(double cv);

// Six-sided cells as a percentage of all counted cells, "00"; "00" when no cell was counted.
QString HexagonalPercentText(uint16_t sides6, uint16_t cellCount);
