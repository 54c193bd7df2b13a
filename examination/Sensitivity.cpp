/*
 * Maps the three sensitivity levels to their detection values and back, and to the explanation
 * texts shown for their buttons.
 */
#include "Sensitivity.h"

double SensitivityValue(TSensitivityLevel level)
{
    switch (level) {
    case TSensitivityLevel::High:
        return -2.5;
    case TSensitivityLevel::Low:
        return -3.5;
    case TSensitivityLevel::Normal:
        break;
    }
    // Normal and any value outside the enum both end here, giving -3.0.
    return -3.0;
}

TSensitivityLevel SensitivityLevelOf(double value)
{
    // The comparison is exact: only the literals -2.5 and -3.5 match, so a value such as -2.4999
    // yields Normal.
    if (value == -2.5)
        return TSensitivityLevel::High;
    if (value == -3.5)
        return TSensitivityLevel::Low;
    return TSensitivityLevel::Normal;
}

QString SensitivityExplanation(TSensitivityLevel level)
{
    switch (level) {
    case TSensitivityLevel::High:
        return QStringLiteral("Aumenta a sensibilidade da detecção (recomendado para imagens com baixo contraste).");
    case TSensitivityLevel::Low:
        return QStringLiteral("Diminui a sensibilidade da detecção (recomendado para imagens com alto contraste).");
    case TSensitivityLevel::Normal:
        break;
    }
    return QStringLiteral("Sensibilidade de detecção recomendada para a maioria dos casos!");
}
