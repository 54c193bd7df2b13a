// Corneal thickness measured on a frame: the automatic placing of the two pachymetry marks and the
// conversion of their distance into micrometres.
#pragma once

#include <cstdint>
#include <span>

// The two marks (x positions), their signed distance X2 - X1 in pixels, and whether they measure anything:
// false when an edge was not found (many frames show no reflections), so there is no thickness to report.
struct TPachMarks {
    int32_t X1 = 0;
    int32_t X2 = 0;
    int32_t Pixels = 0;
    bool Measured = false;

    bool operator==(const TPachMarks&) const = default;
};

// Places X1 on the column where the most rows step from a dark band into a strong edge and X2 on the column
// where the most rows step from a bright band into one, over a grey frame in column-major order
// (index = column x 480 + row). The first column reaching a maximum wins; with no such edge the mark is 0
// and the marks are not Measured (a distance to column 0 would be a negative or meaningless thickness).
// Throws std::invalid_argument when the frame does not hold 640x480 bytes.
TPachMarks AutoPachymetry(std::span<const uint8_t> transposedGrey);

// Thickness in µm: pachPixels x pixelToPaq rounded half to even; 0 when the product is not a finite 32-bit
// number.
int32_t PachThickness(int32_t pachPixels, double pixelToPaq);
