// The pixel operations that draw an analysis over its frame: display enhancement of the region, side
// colours, outlines, centres and pachymetry lines, each over a 640x480 24-bit picture held as plain bytes.
#pragma once

#include "CellStatistics.h"
#include "MarkerTable.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

class TDistMatrix;

// A 640x480 picture, 3 bytes per pixel in R, G, B order, rows one after another without padding.
inline constexpr int kRgbRowBytes = kFrameWidth * 3;
inline constexpr std::size_t kRgbFrameBytes = static_cast<std::size_t>(kRgbRowBytes) * kFrameHeight;

struct TRgbColour {
    uint8_t R = 0;
    uint8_t G = 0;
    uint8_t B = 0;

    bool operator==(const TRgbColour&) const = default;
};

inline constexpr TRgbColour kLime{0, 255, 0};
inline constexpr TRgbColour kRed{255, 0, 0};
inline constexpr TRgbColour kYellow{255, 255, 0};
inline constexpr TRgbColour kWhite{255, 255, 255};
inline constexpr TRgbColour kDarkGrey{64, 64, 64};

// The colours of the side classes: 4, 5, 6, 7 sides and any other number.
inline constexpr TRgbColour kSides4Colour{192, 19, 15};
inline constexpr TRgbColour kSides5Colour{255, 114, 0};
inline constexpr TRgbColour kSides6Colour{111, 215, 152};
inline constexpr TRgbColour kSides7Colour{203, 235, 255};
inline constexpr TRgbColour kSidesOtherColour{12, 58, 144};

// The class colour of a cell with that many sides.
TRgbColour SideClassColour(int sides);

// The transparency bar runs 0..kTransparencyMaximum; its position is the opacity of outlines and the
// saturation of side colours.
inline constexpr int kTransparencyMaximum = 100;

// The display enhancement settings (section IMAGEPROCESSING); the defaults are the factory values.
struct TEnhanceSettings {
    int32_t FIRlen = 15;
    int32_t MinBlack = 0;
    double Alpha0 = 0.0;
    double Beta0 = 255.0;
    double LargMin = 40.0;
    double Perc = 0.2;

    bool operator==(const TEnhanceSettings&) const = default;
};

// Working storage of EnhanceRegion, sized once; the operation itself allocates nothing.
struct TEnhanceWork {
    std::array<double, kFrameWidth> ColMin{};
    std::array<double, kFrameWidth> ColMax{};
    std::array<double, kFrameWidth> SmMin{};
    std::array<double, kFrameWidth> SmMax{};
    std::vector<uint8_t> Grey = std::vector<uint8_t>(kFramePixels);   // greys after the contrast step
    std::vector<uint8_t> Smooth = std::vector<uint8_t>(kFramePixels); // the smoothed region
};

// The part of the region that lies on the picture, both ends inclusive; empty (Left > Right or Top > Bottom)
// when none does. A selection may reach x = 640 or y = 480, one past the last pixel.
TRegion ClipToFrame(const TRegion& region);

// The enhanced grey (0..255) of a pixel of grey g whose column has the smoothed range lo..hi: stretch, contrast
// and the black offset. A sum above 255 (or below 0) is limited to it.
uint8_t EnhancedGrey(int g, double lo, double hi, const TEnhanceSettings& settings);

// Stretches the greys of the region column by column to the smoothed column range, raises the contrast and
// smooths the result with the 3x3 kernel 1 2 1 / 2 4 2 / 1 2 1; every region pixel becomes grey. Neighbours
// beyond the picture's edge repeat the edge pixel. Throws std::invalid_argument when `rgb` is not 640x480x3.
void EnhanceRegion(std::span<uint8_t> rgb, const TRegion& region, const TEnhanceSettings& settings, TEnhanceWork& work);

// The colour of hue `hue` (degrees), saturation `saturation` (0..1) and value `value`/255, each channel
// rounded half to even (the six-sector HSV formula).
TRgbColour HsvColour(double hue, double saturation, int value);
// The hue of a colour in degrees (0 for greys).
double HueOf(TRgbColour colour);

// Recolours every region pixel with the hue of its cell's side class (label 0 takes "other"), the saturation
// position/100 and the pixel's own value (its largest channel).
void TintCells(std::span<uint8_t> rgb, const TRegion& region, const TDistMatrix& matrix, int transparency);

// position x colour / 100 + (100 - position) x pixel / 100, each quotient truncated.
inline uint8_t BlendChannel(int colour, int pixel, int position)
{
    return static_cast<uint8_t>(position * colour / kTransparencyMaximum +
                                (kTransparencyMaximum - position) * pixel / kTransparencyMaximum);
}

// Blends the outline colour into the outline pixels and the vertex colour into the vertex pixels of the edge
// map that lie strictly inside the region, with opacity transparency/100. A width above 1 draws each of those
// pixels as a width x width square (vertices over outlines, every pixel blended once), still inside the region.
void DrawEdges(std::span<uint8_t> rgb, const TRegion& region, std::span<const int32_t> edgeMap, TRgbColour outline,
               TRgbColour vertex, int transparency, int width = 1);

// Sets the pixel of every marker strictly inside the region to lime (placed by hand) or yellow, then draws the
// region's border one pixel wide in white.
void DrawCentres(std::span<uint8_t> rgb, const TRegion& region, const TMarkerTable& markers);

// Full-height vertical lines at x1 in red, then at x2 in yellow; a line off the picture is not drawn.
void DrawPachLines(std::span<uint8_t> rgb, int x1, int x2);
