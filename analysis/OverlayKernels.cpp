// The pixel operations of the analysis overlay over plain 640x480 RGB bytes.
#include "OverlayKernels.h"

#include "VoronoiDistMatrix.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

// Every public kernel checks the buffer size first, so PixelAt's row and column arithmetic can
// assume a full 640x480 frame.
void CheckFrame(std::span<const uint8_t> rgb)
{
    if (rgb.size() != kRgbFrameBytes)
        throw std::invalid_argument("overlay: the picture must hold 640x480 pixels of 3 bytes");
}

// Rounds half to even and limits to 0..255; a value that is not a number (from settings that divide by zero)
// becomes 0 rather than an undefined conversion.
int RoundToByte(double v)
{
    const double r = std::nearbyint(v);
    // This one test sends both NaN and negatives to 0. 255.5 rounds to 256 and is then capped at
    // 255.
    if (!(r >= 0.0))
        return 0;
    return r > 255.0 ? 255 : static_cast<int>(r);
}

// The grey of a pixel as the enhancement reads it: (R + G + B) div 3.
inline int GreyOf(const uint8_t* p) { return (p[0] + p[1] + p[2]) / 3; }

inline void Put(uint8_t* p, TRgbColour c)
{
    p[0] = c.R;
    p[1] = c.G;
    p[2] = c.B;
}

// The byte offset is y x kRgbRowBytes + 3x with no bounds check; callers clip their coordinates
// first.
inline uint8_t* PixelAt(std::span<uint8_t> rgb, int x, int y)
{
    return rgb.data() + static_cast<std::size_t>(y) * kRgbRowBytes + static_cast<std::size_t>(x) * 3;
}

// The contrast factor F of the enhancement for the setting perc.
double ContrastFactor(double perc)
{
    // Perc 0 gives F = 1 (no change) and perc 1 gives F = 259 x 510 / (255 x 4) = 129.5. When c
    // reaches 259 the division gives an infinity or a NaN, which RoundToByte absorbs.
    const double c = 255.0 * perc;
    return 259.0 * (c + 255.0) / (255.0 * (259.0 - c));
}

uint8_t EnhancedGreyWith(int g, double lo, double hi, const TEnhanceSettings& s, double contrast)
{
    const double range = hi - lo;
    double stretched;
    // A wide column range is stretched from lo over Beta0 - Alpha0 levels. With Alpha0 0 and Beta0
    // 255, g = 100, lo = 50 and hi = 150 give 255 x 50 / 100 = 127.5, which rounds to 128.
    if (range > s.LargMin) {
        stretched = std::nearbyint((s.Beta0 - s.Alpha0) * (g - lo) / range);
    } else if (range > 1.0) {
        const double a = lo + range * (s.Alpha0 - lo) / s.LargMin;
        const double b = hi + range * (s.Beta0 - hi) / s.LargMin;
        stretched = std::nearbyint((b - a) * (g - lo) / range);
    } else {
        stretched = g;
    }
    // The contrast factor pivots about 128: levels above it move up and levels below it move down.
    const int v = RoundToByte(contrast * (stretched - 128.0) + 128.0);
    // The black offset may carry the grey beyond 255 (or below 0 with a negative setting): it stays at the end
    // of the scale instead of wrapping round to the other.
    return static_cast<uint8_t>(std::clamp<int64_t>(int64_t{v} + s.MinBlack, 0, 255));
}

// The smoothed column extremes of step 2: a one-sided triangular moving average of FIRlen columns ending at x.
void SmoothColumnRange(TEnhanceWork& w, const TRegion& r, int32_t firLen)
{
    // Column x - i + 1 is weighted n + 1 - i and the divisor n(n + 1) / 2 is the sum of the
    // weights. With FIRlen 3: SmMax = (3 max[x] + 2 max[x - 1] + max[x - 2]) / 6.
    const int h = firLen / 2;
    const int64_t n = firLen;
    const double divisor = static_cast<double>((n + 1) * n) / 2.0;
    for (int x = r.Left; x <= r.Right; ++x) {
        // Without a filter length, the stretch runs from 0 to the column's own maximum.
        if (firLen <= 0) {
            w.SmMin[x] = 0.0;
            w.SmMax[x] = w.ColMax[x];
        } else if (h <= x && x <= kFrameWidth - h) {
            double sumMin = 0.0, sumMax = 0.0;
            for (int64_t i = 1; i <= n; ++i) {
                const int64_t c = x - i + 1;
                const double weight = static_cast<double>(n + 1 - i);
                // Columns before column 0 keep the initial extremes.
                sumMin += weight * (c >= 0 ? w.ColMin[c] : 256.0);
                sumMax += weight * (c >= 0 ? w.ColMax[c] : 0.0);
            }
            w.SmMin[x] = sumMin / divisor;
            w.SmMax[x] = sumMax / divisor;
        } else {
            w.SmMin[x] = w.ColMin[x];
            w.SmMax[x] = w.ColMax[x];
        }
    }
}

} // namespace

// Any count outside 4..7, including 0 and 3, gets the "other" colour.
TRgbColour SideClassColour(int sides)
{
    switch (sides) {
    case 4:
        return kSides4Colour;
    case 5:
        return kSides5Colour;
    case 6:
        return kSides6Colour;
    case 7:
        return kSides7Colour;
    default:
        return kSidesOtherColour;
    }
}

// A region lying wholly outside the frame comes back with Left > Right or Top > Bottom, which the
// callers treat as empty.
TRegion ClipToFrame(const TRegion& r)
{
    return {std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, kFrameWidth - 1),
            std::min(r.Bottom, kFrameHeight - 1)};
}

uint8_t EnhancedGrey(int g, double lo, double hi, const TEnhanceSettings& settings)
{
    return EnhancedGreyWith(g, lo, hi, settings, ContrastFactor(settings.Perc));
}

void EnhanceRegion(std::span<uint8_t> rgb, const TRegion& region, const TEnhanceSettings& settings, TEnhanceWork& w)
{
    CheckFrame(rgb);
    const TRegion r = ClipToFrame(region);
    if (r.Left > r.Right || r.Top > r.Bottom)
        return;

    // 256 and 0 lie beyond every grey level, so the first pixel of each column sets both of its
    // extremes.
    w.ColMin.fill(256.0);
    w.ColMax.fill(0.0);
    for (int y = r.Top; y <= r.Bottom; ++y) {
        const uint8_t* p = PixelAt(rgb, r.Left, y);
        for (int x = r.Left; x <= r.Right; ++x, p += 3) {
            const double g = GreyOf(p);
            if (g < w.ColMin[x])
                w.ColMin[x] = g;
            if (g > w.ColMax[x])
                w.ColMax[x] = g;
        }
    }
    SmoothColumnRange(w, r, settings.FIRlen);

    // The factor depends only on the settings, so it is computed once per region instead of once
    // per pixel.
    const double contrast = ContrastFactor(settings.Perc);
    for (int y = r.Top; y <= r.Bottom; ++y) {
        uint8_t* p = PixelAt(rgb, r.Left, y);
        for (int x = r.Left; x <= r.Right; ++x, p += 3) {
            const uint8_t v = EnhancedGreyWith(GreyOf(p), w.SmMin[x], w.SmMax[x], settings, contrast);
            p[0] = p[1] = p[2] = v;
        }
    }

    // The 3x3 smoothing reads the enhanced region and the unchanged frame one pixel around it.
    const int top = std::max(r.Top - 1, 0), bottom = std::min(r.Bottom + 1, kFrameHeight - 1);
    // The margin is clipped to the frame. Its pixels are copied from the frame as it stands,
    // outside the enhanced region.
    const int left = std::max(r.Left - 1, 0), right = std::min(r.Right + 1, kFrameWidth - 1);
    for (int y = top; y <= bottom; ++y) {
        const uint8_t* p = PixelAt(rgb, left, y);
        uint8_t* g = w.Grey.data() + static_cast<std::size_t>(y) * kFrameWidth + left;
        for (int x = left; x <= right; ++x, p += 3)
            *g++ = static_cast<uint8_t>(GreyOf(p));
    }
    for (int y = r.Top; y <= r.Bottom; ++y) {
        // On the frame's first and last rows, the clamped index repeats the edge row in place of
        // the missing neighbour.
        const uint8_t* up = w.Grey.data() + static_cast<std::size_t>(std::max(y - 1, 0)) * kFrameWidth;
        const uint8_t* mid = w.Grey.data() + static_cast<std::size_t>(y) * kFrameWidth;
        const uint8_t* down = w.Grey.data() + static_cast<std::size_t>(std::min(y + 1, kFrameHeight - 1)) * kFrameWidth;
        uint8_t* out = w.Smooth.data() + static_cast<std::size_t>(y) * kFrameWidth;
        for (int x = r.Left; x <= r.Right; ++x) {
            const int xl = std::max(x - 1, 0), xr = std::min(x + 1, kFrameWidth - 1);
            // The 1-2-1 binomial weights sum to 16. The integer division truncates, so a sum of
            // 2047 gives 127.
            const int sum = up[xl] + 2 * up[x] + up[xr] + 2 * mid[xl] + 4 * mid[x] + 2 * mid[xr] + down[xl] +
                            2 * down[x] + down[xr];
            out[x] = static_cast<uint8_t>(sum / 16);
        }
    }
    // The result goes through the separate Smooth buffer and is written back only now, so no
    // smoothed pixel feeds a neighbour's sum.
    for (int y = r.Top; y <= r.Bottom; ++y) {
        const uint8_t* s = w.Smooth.data() + static_cast<std::size_t>(y) * kFrameWidth + r.Left;
        uint8_t* p = PixelAt(rgb, r.Left, y);
        for (int x = r.Left; x <= r.Right; ++x, p += 3, ++s)
            p[0] = p[1] = p[2] = *s;
    }
}

// Gives the HSV hue in degrees, 0 up to 360, with grey taken as 0. Red is tested first on ties, so
// (255, 255, 0) gives 60 and (0, 255, 0) gives 120.
double HueOf(TRgbColour c)
{
    const double r = c.R, g = c.G, b = c.B;
    const double max = std::max({r, g, b}), min = std::min({r, g, b});
    const double delta = max - min;
    if (delta == 0.0)
        return 0.0;
    double hue;
    if (max == r)
        hue = 60.0 * ((g - b) / delta);
    else if (max == g)
        hue = 60.0 * ((b - r) / delta + 2.0);
    else
        hue = 60.0 * ((r - g) / delta + 4.0);
    return hue < 0.0 ? hue + 360.0 : hue;
}

// Saturation 0 gives r = g = b = v, a grey of the given value. Hue 120, saturation 1 and value 200
// give (0, 200, 0).
TRgbColour HsvColour(double hue, double saturation, int value)
{
    const double v = value / 255.0;
    const double h = hue / 60.0;
    const double sector = std::floor(h);
    const double f = h - sector;
    const double p = v * (1.0 - saturation);
    const double q = v * (1.0 - saturation * f);
    const double t = v * (1.0 - saturation * (1.0 - f));
    double r, g, b;
    // The double modulo keeps the sector in 0..5 for a hue of 360 or a negative hue.
    switch (((static_cast<int>(sector) % 6) + 6) % 6) {
    case 0:
        r = v, g = t, b = p;
        break;
    case 1:
        r = q, g = v, b = p;
        break;
    case 2:
        r = p, g = v, b = t;
        break;
    case 3:
        r = p, g = q, b = v;
        break;
    case 4:
        r = t, g = p, b = v;
        break;
    default:
        r = v, g = p, b = q;
        break;
    }
    return {static_cast<uint8_t>(RoundToByte(r * 255.0)), static_cast<uint8_t>(RoundToByte(g * 255.0)),
            static_cast<uint8_t>(RoundToByte(b * 255.0))};
}

// Each pixel takes its class's hue with its own brightest channel as value, so its brightness is
// kept. The saturation runs from 0 (grey) to 1, following the transparency clamped to
// 0..kTransparencyMaximum.
void TintCells(std::span<uint8_t> rgb, const TRegion& region, const TDistMatrix& matrix, int transparency)
{
    CheckFrame(rgb);
    const TRegion r = ClipToFrame(region);
    if (r.Left > r.Right || r.Top > r.Bottom)
        return;
    // One table per side class over the 256 values a pixel can have: the colour depends on nothing else.
    const double saturation =
        static_cast<double>(std::clamp(transparency, 0, kTransparencyMaximum)) / kTransparencyMaximum;
    // Class index 4 becomes SideClassColour(8), which is the "other" colour.
    constexpr int kOther = 4;
    std::array<std::array<TRgbColour, 256>, 5> table;
    for (int c = 0; c < 5; ++c) {
        const double hue = HueOf(SideClassColour(c + 4));
        for (int v = 0; v < 256; ++v)
            table[c][v] = HsvColour(hue, saturation, v);
    }
    // The labels are read row-major, kFrameWidth per row, like the picture.
    const auto labels = matrix.CellLabels();
    const TCellTable& cells = matrix.Cells();
    for (int y = r.Top; y <= r.Bottom; ++y) {
        uint8_t* p = PixelAt(rgb, r.Left, y);
        const int32_t* label = labels.data() + static_cast<std::size_t>(y) * kFrameWidth + r.Left;
        for (int x = r.Left; x <= r.Right; ++x, p += 3, ++label) {
            // Label 0 is the background: the header entry's Sides is a vertex tally, not a cell's.
            const int sides = *label > 0 ? cells[static_cast<std::size_t>(*label)].Sides : 0;
            const int c = sides >= 4 && sides <= 7 ? sides - 4 : kOther;
            Put(p, table[c][std::max({p[0], p[1], p[2]})]);
        }
    }
}

namespace {

// The edge map widened: every outline or vertex pixel inside r marks a width x width square around it, a
// vertex winning over an outline.
std::vector<int32_t> WidenedEdges(std::span<const int32_t> edgeMap, const TRegion& r, int width)
{
    // Width 3 marks one pixel on each side. Width 4 puts the extra pixel right of and below the
    // edge pixel. The square is clipped to r.
    std::vector<int32_t> widened(static_cast<std::size_t>(kFramePixels), 0);
    const int before = (width - 1) / 2;
    const int after = width / 2;
    for (int y = r.Top; y <= r.Bottom; ++y)
        for (int x = r.Left; x <= r.Right; ++x) {
            const int32_t code = edgeMap[static_cast<std::size_t>(y) * kFrameWidth + x];
            if (code != kEdgeOutline && code != kEdgeVertex)
                continue;
            for (int yy = std::max(r.Top, y - before); yy <= std::min(r.Bottom, y + after); ++yy)
                for (int xx = std::max(r.Left, x - before); xx <= std::min(r.Right, x + after); ++xx) {
                    int32_t& mark = widened[static_cast<std::size_t>(yy) * kFrameWidth + xx];
                    // Once a vertex is marked it is never overwritten, while an outline mark can
                    // be overwritten by a later vertex.
                    if (mark != kEdgeVertex)
                        mark = code;
                }
        }
    return widened;
}

} // namespace

void DrawEdges(std::span<uint8_t> rgb, const TRegion& region, std::span<const int32_t> edgeMap, TRgbColour outline,
               TRgbColour vertex, int transparency, int width)
{
    CheckFrame(rgb);
    if (edgeMap.size() != static_cast<std::size_t>(kFramePixels))
        throw std::invalid_argument("DrawEdges: the edge map must hold 640x480 values");
    const int position = std::clamp(transparency, 0, kTransparencyMaximum);
    // The region is shrunk by one pixel on each side, so its border rows and columns, where
    // DrawCentres draws the frame, are left untouched.
    const TRegion r = ClipToFrame({region.Left + 1, region.Top + 1, region.Right - 1, region.Bottom - 1});
    std::vector<int32_t> widened;
    // The span is rebound to the widened map. The vector stays in scope through the loop that
    // reads it.
    if (width > 1) {
        widened = WidenedEdges(edgeMap, r, width);
        edgeMap = widened;
    }
    for (int y = r.Top; y <= r.Bottom; ++y) {
        uint8_t* p = PixelAt(rgb, r.Left, y);
        const int32_t* e = edgeMap.data() + static_cast<std::size_t>(y) * kFrameWidth + r.Left;
        for (int x = r.Left; x <= r.Right; ++x, p += 3, ++e) {
            if (*e != kEdgeOutline && *e != kEdgeVertex)
                continue;
            const TRgbColour c = *e == kEdgeOutline ? outline : vertex;
            p[0] = BlendChannel(c.R, p[0], position);
            p[1] = BlendChannel(c.G, p[1], position);
            p[2] = BlendChannel(c.B, p[2], position);
        }
    }
}

void DrawCentres(std::span<uint8_t> rgb, const TRegion& region, const TMarkerTable& markers)
{
    CheckFrame(rgb);
    // A header count above kMarkerCapacity reads no further than the last entry, and a negative
    // count draws nothing.
    const int n = std::clamp(MarkerCountOf(markers), 0, kMarkerCapacity);
    for (int k = 1; k <= n; ++k) {
        const TCellMarker& m = markers[k];
        // The strict comparisons leave out markers lying on the border, which is painted white
        // below.
        const bool inside = region.Top < m.Row && m.Row < region.Bottom && region.Left < m.Col && m.Col < region.Right;
        if (inside && m.Row < kFrameHeight && m.Col < kFrameWidth && m.Row >= 0 && m.Col >= 0)
            Put(PixelAt(rgb, m.Col, m.Row), m.Manual == 1 ? kLime : kYellow);
    }
    const TRegion r = ClipToFrame(region);
    // The border is drawn after the markers. Each side is drawn only when its coordinate lies in
    // the frame, and its span is clipped.
    for (int x : {region.Left, region.Right})
        if (x >= 0 && x < kFrameWidth)
            for (int y = r.Top; y <= r.Bottom; ++y)
                Put(PixelAt(rgb, x, y), kWhite);
    for (int y : {region.Top, region.Bottom})
        if (y >= 0 && y < kFrameHeight)
            for (int x = r.Left; x <= r.Right; ++x)
                Put(PixelAt(rgb, x, y), kWhite);
}

void DrawPachLines(std::span<uint8_t> rgb, int x1, int x2)
{
    CheckFrame(rgb);
    // The line at x1 is red and the line at x2 is yellow; an x outside the frame is skipped. When
    // x1 equals x2, the yellow line covers the red one.
    for (auto [x, colour] : {std::pair{x1, kRed}, std::pair{x2, kYellow}})
        if (x >= 0 && x < kFrameWidth)
            for (int y = 0; y < kFrameHeight; ++y)
                Put(PixelAt(rgb, x, y), colour);
}
