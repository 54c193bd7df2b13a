// Cell figures as GoogleTest shows them when a comparison fails.
#pragma once

#include "CellFigures.h"

#include <ostream>

// Writes every field of a TCellFigures on one line in braces, for GoogleTest to show when a
// comparison fails. The four side classes and the other sides are joined by semicolons.
inline void PrintTo(const TCellFigures& f, std::ostream* out)
{
    *out << "{CellCount " << f.CellCount << ", sides " << f.Sides4 << ';' << f.Sides5 << ';' << f.Sides6 << ';'
         << f.Sides7 << ';' << f.SidesOther << ", Density " << f.Density << ", bins";
    // Each area bin follows in stored order, after a space.
    for (uint16_t b : f.AreaBins)
        *out << ' ' << b;
    *out << ", Max " << f.MaxArea << ", Min " << f.MinArea << ", Mean " << f.MeanArea << ", Analysed " << f.AnalysedArea
         << ", SD " << f.AreaSD << ", CV " << f.AreaCV << '}';
}
