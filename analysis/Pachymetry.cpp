// Automatic pachymetry over the column-major grey frame, and the thickness it gives.
#include "Pachymetry.h"

#include "MarkerTable.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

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
    // Running sums along each row, held column-major like the frame so every pass reads memory in order:
    // prefix[c x 480 + r] is the sum of I(r, 0..c-1).
    thread_local std::vector<int> prefix;
    prefix.assign(static_cast<std::size_t>(kFrameWidth + 1) * kFrameHeight, 0);
    for (int c = 0; c < kFrameWidth; ++c) {
        const uint8_t* column = t.data() + static_cast<std::size_t>(c) * kFrameHeight;
        const int* before = prefix.data() + static_cast<std::size_t>(c) * kFrameHeight;
        int* after = prefix.data() + static_cast<std::size_t>(c + 1) * kFrameHeight;
        for (int r = 0; r < kFrameHeight; ++r)
            after[r] = before[r] + column[r];
    }
    const auto sumsFrom = [&](int c) { return prefix.data() + static_cast<std::size_t>(c) * kFrameHeight; };
    for (int k = 0; k <= 620; ++k) {
        const int e = k + 9;
        const uint8_t* edge = t.data() + static_cast<std::size_t>(e) * kFrameHeight;
        const uint8_t* next = edge + kFrameHeight;
        const int *p0 = sumsFrom(k), *p10 = sumsFrom(k + 10), *p20 = sumsFrom(k + 20);
        for (int r = 1; r < kFrameHeight; ++r) {
            // A strong edge: the grey step to the next column exceeds 2 (|difference| x 10 > 20).
            if (std::abs(edge[r] - next[r]) * 10 <= 20)
                continue;
            const int m = MeanOfTen(p10[r] - p0[r]);
            const int o = MeanOfTen(p20[r] - p10[r]);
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
    marks.Measured = darkEdge[marks.X1] > 0 && brightEdge[marks.X2] > 0;
    return marks;
}

int32_t PachThickness(int32_t pachPixels, double pixelToPaq)
{
    const double t = std::nearbyint(static_cast<double>(pachPixels) * pixelToPaq);
    if (!(std::fabs(t) <= 2147483647.0))
        return 0;
    return static_cast<int32_t>(t);
}
