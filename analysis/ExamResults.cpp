// The two ";" count texts of an examination, built and read back.
#include "ExamResults.h"

#include "NumberFormat.h"
#include "PolycyteError.h"

#include <QStringList>

namespace {

// Writes each count in decimal and puts ";" only between them, so {12, 40, 95, 30, 3} gives
// "12;40;95;30;3" with no trailing separator.
QString Join(std::initializer_list<uint16_t> counts)
{
    QStringList parts;
    for (uint16_t c : counts)
        parts << QString::number(c);
    return parts.join(QLatin1Char(';'));
}

} // namespace

QString BuildMorphoInfo(const TCellFigures& f) { return Join({f.Sides4, f.Sides5, f.Sides6, f.Sides7, f.SidesOther}); }

QString BuildMegatInfo(const TCellFigures& f)
{
    const TAreaBins& b = f.AreaBins;
    return Join({b[0], b[1], b[2], b[3], b[4], b[5], b[6]});
}

bool ParseCountText(const QString& text, std::span<uint16_t* const> targets)
{
    // Empty parts are kept, so "1;2;" splits into three fields and is turned away by the final
    // count check when two targets are given.
    const QStringList parts = text.split(QLatin1Char(';'));
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (i >= static_cast<std::size_t>(parts.size()))
            return false;
        std::int64_t value = 0;
        try {
            value = NumberFormat::StrToInt(parts[static_cast<qsizetype>(i)]);
        } catch (const EConvertError&) {
            return false;
        }
        // The range is checked before narrowing: 70000 would otherwise wrap to 4464.
        if (value < 0 || value > 65535)
            return false;
        *targets[i] = static_cast<uint16_t>(value);
    }
    // This is reached only once every target has been filled. Against two targets, "1;2;3" returns
    // false, yet the targets already hold 1 and 2.
    return static_cast<std::size_t>(parts.size()) == targets.size();
}

bool ParseCountTexts(const QString& morphoInfo, const QString& megatInfo, TCellFigures& f)
{
    // The order matches BuildMorphoInfo, so a built text reads back into the same fields.
    uint16_t* const sides[] = {&f.Sides4, &f.Sides5, &f.Sides6, &f.Sides7, &f.SidesOther};
    if (!ParseCountText(morphoInfo, sides))
        return false;
    // The order matches BuildMegatInfo, bin 0 first.
    uint16_t* const bins[] = {&f.AreaBins[0], &f.AreaBins[1], &f.AreaBins[2], &f.AreaBins[3],
                              &f.AreaBins[4], &f.AreaBins[5], &f.AreaBins[6]};
    return ParseCountText(megatInfo, bins);
}
