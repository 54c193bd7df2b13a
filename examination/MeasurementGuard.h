// How far the doctor may trust an examination's density, in words: the precision shown beside it, and a
// warning when too few cells were counted or the precision is too wide for the clinic's settings. The
// figures themselves are never changed.
#pragma once

#include <QString>

class TBIniSettings;
struct TExame;

struct TMeasurementLimits {
    int MinCountedCells = 100;        // [ANALYSIS] minCountedCells
    double MaxDensityPrecision = 5.0; // [ANALYSIS] maxDensityPrecision, percent

    bool operator==(const TMeasurementLimits&) const = default;
};

// The limits of the settings, or the factory ones without settings.
TMeasurementLimits MeasurementLimitsOf(const TBIniSettings* settings);

// A precision in percent as it is shown, with one decimal in the process's separator: "3,1".
QString PrecisionText(double percent);

// The warning for a record below the count or wider than the precision (the shown precision compared, so
// what the paper says and what it warns about agree): "Atenção: contagem baixa (63 células); densidade com
// precisão de ±7,4 %", or "Atenção: densidade com precisão de ±6,2 % (limite ±5,0 %)" when only the precision
// is too wide. Empty when both are within the limits, and for a record stored before the count was kept.
QString MeasurementWarning(const TExame& exam, const TMeasurementLimits& limits);

// The question "Salvar" asks before storing a record with that warning.
QString SaveDespiteWarningQuestion(const QString& warning);
