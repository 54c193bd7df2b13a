// The one set of cell figures that a frame, an examination and a stored examination carry: counts, sides,
// density, area classes and area statistics. Plain data, standard library only, so that the analysis core
// and the persistence records (TExame) share it.
#pragma once

#include <array>
#include <cstdint>

// Area classes of the cells, largest first: more than 699 µm², 600-699, 500-599, 400-499, 300-399, 200-299,
// below 200.
inline constexpr int kAreaBinCount = 7;
using TAreaBins = std::array<uint16_t, kAreaBinCount>;

// The figures in the units the reports use (µm², mm², cells/mm²). In a frame they are that frame's; in an
// examination, the means over its frames in use; in a stored examination, the columns of its row.
struct TCellFigures {
    uint16_t CellCount = 0;
    uint16_t Sides4 = 0;
    uint16_t Sides5 = 0;
    uint16_t Sides6 = 0;
    uint16_t Sides7 = 0;
    uint16_t SidesOther = 0;
    uint16_t Density = 0; // cells/mm², rounded
    TAreaBins AreaBins{}; // largest first, as above
    double MaxArea = 0.0; // µm²
    double MinArea = 0.0;
    double MeanArea = 0.0;
    double AnalysedArea = 0.0; // mm²
    double AreaSD = 0.0;       // µm²
    double AreaCV = 0.0;       // AreaSD / MeanArea, a ratio (shown x 100)

    bool operator==(const TCellFigures&) const = default;
};
