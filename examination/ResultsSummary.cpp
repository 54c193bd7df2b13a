#include "ResultsSummary.h"

#include "MeasurementGuard.h"
#include "NumberFormat.h"
#include "Records.h"

QString HexagonalPercentText(uint16_t sides6, uint16_t cellCount)
{
    // Without counted cells there is no share to show; the division by zero is not made.
    const double percent = cellCount == 0 ? 0.0 : double(sides6) / double(cellCount) * 100.0;
    return NumberFormat::FormatFloat(QStringLiteral("00"), percent);
}

QString CVPercentText(double cv) { return NumberFormat::FormatFloat(QStringLiteral("00"), cv * 100.0); }

TResultsSummary SummaryOf(const TExame& exam)
{
    using NumberFormat::FormatFloat;
    const TCellFigures& f = exam.Figures;
    TResultsSummary s;
    s.TotalCells = QString::number(f.CellCount);
    // The area has the three decimals its column keeps: a fourth would differ between the page at saving and
    // every later reading of the record.
    s.TotalArea = FormatFloat(QStringLiteral("0.000"), f.AnalysedArea);
    s.Density = QString::number(f.Density);
    s.SD = FormatFloat(QStringLiteral("0.00"), f.AreaSD);
    s.MinSize = FormatFloat(QStringLiteral("0.00"), f.MinArea);
    s.AvgSize = FormatFloat(QStringLiteral("0.00"), f.MeanArea);
    s.MaxSize = FormatFloat(QStringLiteral("0.00"), f.MaxArea);
    s.HexCells = HexagonalPercentText(f.Sides6, f.CellCount);
    s.CV = CVPercentText(f.AreaCV);
    s.AvgPaq = exam.PaqMed ? FormatFloat(QStringLiteral("#000"), *exam.PaqMed) : kNoValue;
    s.ImgsQttyUsed = QString::number(exam.TotalIMG);
    s.CountedCells = exam.CelulasContadas ? QString::number(*exam.CelulasContadas) : kNoValue;
    s.DensityPrecision = exam.PrecisaoDensidade ? PrecisionText(*exam.PrecisaoDensidade) : kNoValue;
    s.TracedDensity = s.TracedCV = s.TracedHexCells = kNoValue;
    if (const std::optional<TTracedFigures>& t = exam.Bordas) {
        s.TracedDensity = FormatFloat(QStringLiteral("00"), t->Density);
        s.TracedCV = CVPercentText(t->AreaCV); // as the tessellation's, side by side
        s.TracedHexCells = FormatFloat(QStringLiteral("00"), t->HexagonalPercent);
    }
    return s;
}

QString TracedLine(const TResultsSummary& summary)
{
    if (summary.TracedDensity.isEmpty() || summary.TracedDensity == kNoValue)
        return kNoValue;
    return QStringLiteral("%1 cel/mm² · CV %2 % · hexagonais %3 %")
        .arg(summary.TracedDensity, summary.TracedCV, summary.TracedHexCells);
}

QString DensityWithPrecision(const TResultsSummary& summary)
{
    if (summary.DensityPrecision.isEmpty() || summary.DensityPrecision == kNoValue)
        return summary.Density;
    return summary.Density + QStringLiteral(" ± ") + summary.DensityPrecision + QStringLiteral(" %");
}
