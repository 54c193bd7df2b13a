// The examination-level figures (means over the frames in use) and the two stored ";" count texts.
#pragma once

#include "CellFigures.h"
#include "TracedCells.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <span>

struct TExamResults {
    uint16_t FrameCount = 0; // frames that took part
    TCellFigures Figures;    // means of the frames' figures
    std::optional<int32_t> Thickness; // mean thickness, µm; none when no frame in use was measured
    // Beside the means: the cells counted in all the frames in use, and the 95 % relative precision of the
    // density (percent) from that count and the examination's CV; none without counted cells.
    uint32_t CountedCells = 0;
    std::optional<double> DensityPrecision;
    // The means of the traced figures of the frames in use that have them (CellCount, like the tessellation's, per
    // frame); none when no frame in use has any.
    std::optional<TTracedFigures> Traced;

    bool operator==(const TExamResults&) const = default;
};

// The morphology text: Sides4;Sides5;Sides6;Sides7;SidesOther, for example "12;40;95;30;3".
QString BuildMorphoInfo(const TCellFigures& figures);
// The megathism text: the seven area bins joined by ";", largest bin first.
QString BuildMegatInfo(const TCellFigures& figures);

// Reads a ";" text into the targets in order, each field a whole number 0..65535 (blanks around it allowed).
// Returns false at the first field that is missing, malformed or out of range, and when the text holds more
// fields than targets; the targets already read keep their new values.
bool ParseCountText(const QString& text, std::span<uint16_t* const> targets);
// Reads the morphology text into the side counts of the figures, then the megathism text into their area
// bins; false at the first malformed text, as ParseCountText (the figures read before keep their values).
bool ParseCountTexts(const QString& morphoInfo, const QString& megatInfo, TCellFigures& figures);
