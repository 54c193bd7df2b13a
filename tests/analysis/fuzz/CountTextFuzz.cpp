// libFuzzer entry for the ";" count texts of an examination: any text is read or refused without a crash, a
// text that reads builds again into one that reads the same, and every built text reads back whole.
#include "ExamResults.h"

#include <QStringList>
#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// Reads text into n counts; on success the counts, built again, read back to the same counts.
void CheckText(const QString& text, std::size_t n)
{
    std::array<uint16_t, 7> counts{};
    std::array<uint16_t*, 7> targets{};
    for (std::size_t i = 0; i < n; ++i)
        targets[i] = &counts[i];
    if (!ParseCountText(text, std::span(targets.data(), n)))
        return;
    Require(static_cast<std::size_t>(text.count(QLatin1Char(';'))) == n - 1);
    QStringList parts;
    for (std::size_t i = 0; i < n; ++i)
        parts << QString::number(counts[i]);
    std::array<uint16_t, 7> again{};
    std::array<uint16_t*, 7> againTargets{};
    for (std::size_t i = 0; i < n; ++i)
        againTargets[i] = &again[i];
    Require(ParseCountText(parts.join(QLatin1Char(';')), std::span(againTargets.data(), n)));
    Require(again == counts);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CheckText(text, 5); // the morphology text
    CheckText(text, 7); // the megathism text

    // The bytes as figures: what is built is always read back whole.
    TCellFigures results;
    std::array<uint16_t, 12> figures{};
    for (std::size_t i = 0; i < figures.size() && 2 * i + 1 < size; ++i)
        figures[i] = static_cast<uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
    results.Sides4 = figures[0];
    results.Sides5 = figures[1];
    results.Sides6 = figures[2];
    results.Sides7 = figures[3];
    results.SidesOther = figures[4];
    for (std::size_t i = 0; i < results.AreaBins.size(); ++i)
        results.AreaBins[i] = figures[5 + i];
    TCellFigures read;
    uint16_t* sides[] = {&read.Sides4, &read.Sides5, &read.Sides6, &read.Sides7, &read.SidesOther};
    Require(ParseCountText(BuildMorphoInfo(results), sides));
    std::array<uint16_t*, 7> bins{};
    for (std::size_t i = 0; i < bins.size(); ++i)
        bins[i] = &read.AreaBins[i];
    Require(ParseCountText(BuildMegatInfo(results), bins));
    Require(read.Sides4 == results.Sides4 && read.Sides5 == results.Sides5 && read.Sides6 == results.Sides6 &&
            read.Sides7 == results.Sides7 && read.SidesOther == results.SidesOther && read.AreaBins == results.AreaBins);
    return 0;
}
