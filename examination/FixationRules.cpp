/*
 * Maps fixation clock hours and eye codes to fixation records, light numbers and operator text,
 * each as a pure function of its arguments.
 */
#include "FixationRules.h"

// Any code other than kEyeOD is named "OS", not only kEyeOS.
QString EyeName(std::uint8_t eye) { return eye == kEyeOD ? QStringLiteral("OD") : QStringLiteral("OS"); }

bool IsFixationHour(int hour) { return hour >= 0 && hour <= 12 && hour % 2 == 0; }

TFixation FixationFor(int hour, std::uint8_t eye)
{
    TFixation fixation;
    // Side is set only for hours 2, 4, 8 and 10. The hour is stored as given, without
    // IsFixationHour's check.
    fixation.Pos = static_cast<std::uint16_t>(hour);
    const bool right = eye == kEyeOD;
    if (hour == 2 || hour == 4)
        fixation.Side = right ? QStringLiteral("N") : QStringLiteral("T");
    else if (hour == 8 || hour == 10)
        fixation.Side = right ? QStringLiteral("T") : QStringLiteral("N");
    return fixation;
}

int FixationLight(int hour)
{
    switch (hour) {
    case 12:
        return 1;
    case 2:
        return 2;
    case 4:
        return 3;
    case 6:
        return 4;
    case 8:
        return 5;
    case 10:
        return 6;
    default:
        // The default covers 0 and every other value, so hour 5 also gives 7.
        return 7;
    }
}

QString FixationText(const TFixation& fixation)
{
    const QString hour = QString::number(fixation.Pos) + QLatin1Char('h');
    // Hour 0 prints as "0h".
    if (fixation.Pos == 0 || fixation.Pos == 6 || fixation.Pos == 12 || fixation.Side.isEmpty())
        return hour;
    return hour + QStringLiteral(" (") + fixation.Side + QLatin1Char(')');
}

