#include "ExamSaving.h"

#include "NumberFormat.h"
#include "PolycyteError.h"
#include "Records.h"

#include <initializer_list>

namespace {

using TSummaryText = QString TResultsSummary::*;
const std::initializer_list<TSummaryText> kDecimalTexts{&TResultsSummary::TotalArea, &TResultsSummary::SD,
                                                        &TResultsSummary::MinSize,   &TResultsSummary::AvgSize,
                                                        &TResultsSummary::MaxSize,   &TResultsSummary::CV};

bool AllDecimalsRead(const TResultsSummary& shown)
{
    try {
        for (TSummaryText text : kDecimalTexts)
            NumberFormat::StrToFloat(shown.*text);
    } catch (const EConvertError&) {
        return false;
    }
    return true;
}

} // namespace

std::optional<QString> ReadShownFigures(TResultsSummary& shown, TExame& exam)
{
    if (!AllDecimalsRead(shown))
        for (TSummaryText text : kDecimalTexts)
            (shown.*text).replace(QLatin1Char(','), QLatin1Char('.'));
    TExame read = exam;
    try {
        TCellFigures& f = read.Figures;
        f.CellCount = static_cast<uint16_t>(NumberFormat::StrToInt(shown.TotalCells));
        f.Density = static_cast<uint16_t>(NumberFormat::StrToInt(shown.Density));
        f.Sides6 = static_cast<uint16_t>(NumberFormat::StrToInt(shown.HexCells));
        read.TotalIMG = static_cast<std::int32_t>(NumberFormat::StrToInt(shown.ImgsQttyUsed));
        f.AnalysedArea = NumberFormat::StrToFloat(shown.TotalArea);
        f.AreaSD = NumberFormat::StrToFloat(shown.SD);
        f.MinArea = NumberFormat::StrToFloat(shown.MinSize);
        f.MeanArea = NumberFormat::StrToFloat(shown.AvgSize);
        f.MaxArea = NumberFormat::StrToFloat(shown.MaxSize);
        f.AreaCV = NumberFormat::StrToFloat(shown.CV);
    } catch (const EConvertError& error) {
        return error.Message();
    }
    exam = read;
    return std::nullopt;
}

void FillExamFromResults(TExame& exam, const TExamResults& results)
{
    // The figures carry the side counts and the area bins: stored as the texts BuildMorphoInfo and
    // BuildMegatInfo make of them, EXM_HEXAGONAIS as the count of six-sided cells.
    exam.Figures = results.Figures;
    exam.TotalIMG = results.FrameCount;
    exam.PaqMed = results.Thickness;
}

QString StoredMemoText(const QString& text)
{
    QString stored = text;
    stored.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!stored.isEmpty() && !stored.endsWith(QLatin1Char('\n')))
        stored += QLatin1Char('\n');
    return stored;
}
