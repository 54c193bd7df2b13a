/*
 * Turns an examination's counted cells and density precision into warning texts for the page, the
 * paper and the save question. The limits come from the settings, or the defaults without them.
 * The precision compared is the one rounded as PrecisionText shows it.
 */
#include "MeasurementGuard.h"

#include "NumberFormat.h"
#include "Records.h"
#include "UBIniSettings.h"

TMeasurementLimits MeasurementLimitsOf(const TBIniSettings* settings)
{
    if (!settings)
        return {};
    return {settings->GetMinCountedCells(), settings->GetMaxDensityPrecision()};
}

QString PrecisionText(double percent) { return NumberFormat::FormatFloat(QStringLiteral("0.0"), percent); }

QString MeasurementWarning(const TExame& exam, const TMeasurementLimits& limits)
{
    if (!exam.CelulasContadas)
        return QString();
    const int counted = *exam.CelulasContadas;
    const std::optional<double> precision = exam.PrecisaoDensidade;
    // The precision as the page and the paper show it is the one compared with the limit.
    const double shown = precision ? NumberFormat::StrToFloat(PrecisionText(*precision)) : 0.0;
    const bool lowCount = counted < limits.MinCountedCells;
    // A record with a count but no precision is always treated as too wide.
    const bool wide = !precision || shown > limits.MaxDensityPrecision;
    if (!lowCount && !wide)
        return QString();
    const QString precisionWords =
        precision ? QStringLiteral("densidade com precisão de ±%1 %").arg(PrecisionText(*precision))
                  : QStringLiteral("densidade sem precisão conhecida");
    // A low count takes the first wording whatever the precision is, and that wording says nothing
    // of the limit.
    if (lowCount)
        return QStringLiteral("Atenção: contagem baixa (%1 células); %2").arg(counted).arg(precisionWords);
    return QStringLiteral("Atenção: %1 (limite ±%2 %)").arg(precisionWords, PrecisionText(limits.MaxDensityPrecision));
}

QString SaveDespiteWarningQuestion(const QString& warning)
{
    return warning + QStringLiteral("\n\nA densidade deste exame é pouco confiável. Salvar o exame mesmo assim?");
}
