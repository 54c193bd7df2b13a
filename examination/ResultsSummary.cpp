#include "ResultsSummary.h"

#include "NumberFormat.h"
#include "Records.h"

namespace {

// The texts both forms share: the cell figures.
TResultsSummary FiguresSummary(const TCellFigures& f)
{
    TResultsSummary s;
    s.TotalCells = QString::number(f.CellCount);
    s.TotalArea = NumberFormat::FormatFloat(QStringLiteral("0.0000"), f.AnalysedArea);
    s.Density = QString::number(f.Density);
    s.SD = NumberFormat::FormatFloat(QStringLiteral("0.00"), f.AreaSD);
    s.MinSize = NumberFormat::FormatFloat(QStringLiteral("0.00"), f.MinArea);
    s.AvgSize = NumberFormat::FormatFloat(QStringLiteral("0.00"), f.MeanArea);
    s.MaxSize = NumberFormat::FormatFloat(QStringLiteral("0.00"), f.MaxArea);
    s.HexCells = HexagonalPercentText(f.Sides6, f.CellCount);
    s.CV = NumberFormat::FormatFloat(QStringLiteral("00"), f.AreaCV * 100.0);
    return s;
}

} // namespace

QString HexagonalPercentText(uint16_t sides6, uint16_t cellCount)
{
    // Without counted cells there is no share to show; the division by zero is not made.
    const double percent = cellCount == 0 ? 0.0 : double(sides6) / double(cellCount) * 100.0;
    return NumberFormat::FormatFloat(QStringLiteral("00"), percent);
}

TResultsSummary SummaryOf(const TExamResults& results)
{
    TResultsSummary s = FiguresSummary(results.Figures);
    s.AvgPaq = NumberFormat::FormatFloat(QStringLiteral("#000"), results.Thickness);
    s.ImgsQttyUsed = QString::number(results.FrameCount);
    return s;
}

TResultsSummary SummaryOf(const TExame& exam)
{
    TResultsSummary s = FiguresSummary(exam.Figures);
    s.AvgPaq = QString::number(exam.PaqMed);
    s.ImgsQttyUsed = QString::number(exam.TotalIMG);
    return s;
}
