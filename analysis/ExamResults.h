// The examination-level figures (means over the frames in use) and the two stored ";" count texts.
#pragma once

#include "CellStatistics.h"

#include <QString>
#include <cstdint>
#include <span>

struct TExamResults {
    uint16_t FrameCount = 0; // frames that took part
    uint16_t CellCount = 0;
    uint16_t Sides4 = 0;
    uint16_t Sides5 = 0;
    uint16_t Sides6 = 0;
    uint16_t Sides7 = 0;
    uint16_t SidesOther = 0;
    uint16_t Density = 0; // cells/mm²
    TAreaBins AreaBins{}; // largest first, as in the frame record
    double MaxArea = 0.0; // µm²
    double MinArea = 0.0;
    double MeanArea = 0.0;
    double AnalysedArea = 0.0; // mm²
    double AreaSD = 0.0;
    double AreaCV = 0.0;   // ratio
    int32_t Thickness = 0; // µm

    bool operator==(const TExamResults&) const = default;
};

// The morphology text: Sides4;Sides5;Sides6;Sides7;SidesOther, for example "12;40;95;30;3".
QString BuildMorphoInfo(const TExamResults& results);
// The megathism text: the seven area bins joined by ";", largest bin first.
QString BuildMegatInfo(const TExamResults& results);

// Reads a ";" text into the targets in order, each field a whole number 0..65535 (blanks around it allowed).
// Returns false at the first field that is missing, malformed or out of range, and when the text holds more
// fields than targets; the targets already read keep their new values.
bool ParseCountText(const QString& text, std::span<uint16_t* const> targets);
