// Automatic pachymetry over the column-major grey frame, and the thickness it gives.
#include "Pachymetry.h"

#include "MarkerTable.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// sum / 10 rounded to the nearest integer, halves to the even neighbour (sum >= 0).
int MeanOfTen(int sum)
{
    int q = sum / 10;
    const int r = sum % 10;
    if (r > 5 || (r == 5 && (q & 1) != 0))
        ++q;
    return q;
}

int FirstMaximum(const std::array<int, kFrameWidth>& counts)
{
    int best = 0;
    for (int c = 1; c < kFrameWidth; ++c)
        if (counts[c] > counts[best])
            best = c;
    return best;
}

} // namespace

TPachMarks AutoPachymetry(std::span<const uint8_t> t)
{
    if (t.size() != static_cast<std::size_t>(kFramePixels))
        throw std::invalid_argument("AutoPachymetry: a grey frame must hold 640x480 bytes, got " +
                                    std::to_string(t.size()));
    std::array<int, kFrameWidth> darkEdge{};
    std::array<int, kFrameWidth> brightEdge{};
    std::array<int, kFrameWidth> row{};
    std::array<int, kFrameWidth + 1> prefix{};
    for (int r = 1; r < kFrameHeight; ++r) {
        prefix[0] = 0;
        for (int c = 0; c < kFrameWidth; ++c) {
            row[c] = t[static_cast<std::size_t>(c) * kFrameHeight + r];
            prefix[c + 1] = prefix[c] + row[c];
        }
        for (int k = 0; k <= 620; ++k) {
            const int e = k + 9;
            // A strong edge: the grey step to the next column exceeds 2 (|difference| x 10 > 20).
            if (std::abs(row[e] - row[e + 1]) * 10 <= 20)
                continue;
            const int m = MeanOfTen(prefix[k + 10] - prefix[k]);
            const int o = MeanOfTen(prefix[k + 20] - prefix[k + 10]);
            if (m < 40 && o < 100)
                ++darkEdge[e];
            if (o > 220 && m > 100)
                ++brightEdge[e];
        }
    }
    TPachMarks marks;
    marks.X1 = FirstMaximum(darkEdge);
    marks.X2 = FirstMaximum(brightEdge);
    marks.Pixels = marks.X2 - marks.X1;
    return marks;
}

int32_t PachThickness(int32_t pachPixels, double pixelToPaq)
{
    const double t = std::nearbyint(static_cast<double>(pachPixels) * pixelToPaq);
    if (!(std::fabs(t) <= 2147483647.0))
        return 0;
    return static_cast<int32_t>(t);
}
