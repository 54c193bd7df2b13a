// The two ";" count texts of an examination, built and read back.
#include "ExamResults.h"

#include "NumberFormat.h"
#include "PolycyteError.h"

#include <QStringList>

namespace {

QString Join(std::initializer_list<uint16_t> counts)
{
    QStringList parts;
    for (uint16_t c : counts)
        parts << QString::number(c);
    return parts.join(QLatin1Char(';'));
}

} // namespace

QString BuildMorphoInfo(const TExamResults& r) { return Join({r.Sides4, r.Sides5, r.Sides6, r.Sides7, r.SidesOther}); }

QString BuildMegatInfo(const TExamResults& r)
{
    const TAreaBins& b = r.AreaBins;
    return Join({b[0], b[1], b[2], b[3], b[4], b[5], b[6]});
}

bool ParseCountText(const QString& text, std::span<uint16_t* const> targets)
{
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
        if (value < 0 || value > 65535)
            return false;
        *targets[i] = static_cast<uint16_t>(value);
    }
    return static_cast<std::size_t>(parts.size()) == targets.size();
}
