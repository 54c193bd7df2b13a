// What an examination's results were computed from: for each frame, everything that feeds the means (use
// flag, region, pachymetry marks, sensitivity, figures), and the frame the report shows. Two bases that differ
// mean results made from the first are out of date for the second.
#pragma once

#include "CellFigures.h"
#include "CellStatistics.h"
#include "Pachymetry.h"

#include <cstdint>
#include <vector>

class TBFrameBuffer;

struct TFrameBasis {
    std::uint8_t UseInReport = 0;
    TRegion Region;
    TPachMarks Pach;
    double Sensitivity = 0.0;
    bool Analysed = false; // holds a tessellation
    TCellFigures Figures;

    bool operator==(const TFrameBasis&) const = default;
};

struct TResultsBasis {
    int ReportFrame = -1;
    std::vector<TFrameBasis> Frames;

    bool operator==(const TResultsBasis&) const = default;
};

// The basis of the buffer's frames as they are now, with the frame chosen for the report.
TResultsBasis BasisOf(const TBFrameBuffer& buffer, int reportFrame);
