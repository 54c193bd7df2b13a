// How sharp a frame of endothelium is, and where in it the cells are clearest: a focus figure for choosing
// among captured frames and for placing an analysis region by itself.
//
// The measure. The cells of an endothelium picture are bright bodies between dark borders, their centres 10 to
// 20 pixels from each other; focus shows in how much contrast survives at that scale. The frame is filtered
// with a difference of two Gaussians (sigma 1 and 2 pixels), a band-pass whose response peaks at a period of
// about 7 pixels and still passes the cell pitch, while it is blind to the even level and to the slow fall of
// the illumination across the field. Its mean square over a region is the cell-scale energy. Blurring takes
// energy from every frequency, so the energy falls with every step of defocus.
//
// Pixel noise also has energy in that band, and a frame of pure noise must not pass for a sharp one. So the
// energy that white noise alone would give is taken away: the noise variance is estimated with the 3x3 kernel
// [1 -2 1; -2 4 -2; 1 -2 1] (a second difference across both axes; its response to white noise of variance v
// has mean square 36 v, while cell borders, being smooth along their length, hardly answer it), and
// kQualityNoiseAllowance x v x the band-pass's own gain for white noise (the sum of its squared taps) is
// subtracted. The allowance exceeds 1 because both energies of a noise frame scatter by about 1 % over the
// central region; 10 % more keeps a frame of pure noise at 0 (none of 900 frames of uniform, black-and-white
// and Gaussian noise scored above 0 with it, about half of them did without). What is left is the energy of
// structure: 0 for pure noise, exactly 0 for a flat field, near 0 for a smooth gradient (neither has energy in
// the band), and for cells under heavy noise a little less than for the same cells without it.
//
// The score is the square root of that energy as a percentage of the region's mean grey level: a relative
// contrast at the cell scale, so a dimmer exposure of the same cells scores the same. Below kQualityMinMeanGrey
// the mean is taken as that value, so a nearly black frame cannot score high from a little contrast. Higher is
// sharper; 0 means no structure at the cell scale. On the synthetic endothelium, frames in focus score from
// about 4 (faint and noisy) to 14, the same blurred by sigma 2 from 2.3 to 6, by sigma 4 from 0.25 to 1.8,
// by sigma 8 0.1 to 0.16, a smooth gradient 0.05 or less. The score ranks frames; it sets no pass mark.
//
// The whole-frame score is taken over the central region, where the lit band of the field lies. The best
// window is found by comparing every window of the asked size on a grid of kQualityBlock pixels across the
// frame by the same energy, all of them referred to the central region's brightness: taking each window's own
// brightness would reward a window half in the dark margin for its darkness. Pixels nearer the frame's edge
// than the outer Gaussian reaches (6 pixels) add nothing to a window. Ties go to the window nearest the
// frame's centre, so a featureless frame gives the centre.
//
// The Gaussians' taps are rounded to multiples of 1/65536 summing to exactly 1, so the filtering is exact
// (float across the rows, double down the columns): the result does not depend on the order of the sums, a
// flat field filters to exactly 0, and Assess gives the central region the score Score gives, bit for bit.
//
// Cost: two separable Gaussians and the 3x3 kernel in one pass over the frame, without allocating; the work
// area (the rows the Gaussians span and the block sums, about 0.4 MB) belongs to a TFrameQualityMeter and is
// made once.
#pragma once

#include "MarkerTable.h"

#include <cstdint>
#include <span>
#include <vector>

// The central region of the whole-frame score (inclusive): the middle 240 columns, rows 40..439.
inline constexpr int kQualityRegionLeft = 200;
inline constexpr int kQualityRegionTop = 40;
inline constexpr int kQualityRegionRight = 439;
inline constexpr int kQualityRegionBottom = 439;

// The grey level below which a region's mean is not taken as its brightness.
inline constexpr double kQualityMinMeanGrey = 32.0;

// The grid of the window search, pixels: windows start on multiples of it and their sizes are rounded to it.
inline constexpr int kQualityBlock = 4;

// The band-pass: a difference of Gaussians of these sigmas, pixels.
inline constexpr double kQualityInnerSigma = 1.0;
inline constexpr double kQualityOuterSigma = 2.0;

// How much of the band-pass energy white noise of the estimated variance is taken to give, as a multiple of
// its expectation.
inline constexpr double kQualityNoiseAllowance = 1.1;

struct TFrameQuality {
    double Score = 0.0; // of the central region, as FrameQualityScore
    int BestX = 0;      // the centre of the sharpest window, pixels
    int BestY = 0;

    bool operator==(const TFrameQuality&) const = default;
};

class TFrameQualityMeter {
public:
    TFrameQualityMeter();

    // The score of the central region of a 640x480 grey frame (row-major): 0 for no structure at the cell
    // scale, higher for sharper cells. Throws std::invalid_argument when the frame does not hold 640x480 bytes.
    double Score(std::span<const uint8_t> grey);

    // The score, and the centre of the window of the given size whose cells are clearest. The window's size is
    // rounded to kQualityBlock pixels; the centre is its left and top plus half its rounded size, so a window
    // of that size around it lies in the frame. Throws std::invalid_argument on a frame that does not hold
    // 640x480 bytes or a size outside 1..640 x 1..480.
    TFrameQuality Assess(std::span<const uint8_t> grey, int windowWidth, int windowHeight);

    // The white-noise gain of the band-pass: the sum of its squared taps.
    double NoiseGain() const { return FNoiseGain; }

private:
    static constexpr int kBlockColumns = kFrameWidth / kQualityBlock;
    static constexpr int kBlockRows = kFrameHeight / kQualityBlock;

    // Fills the block sums of structure energy for the pixels of columns x0..x1-1 and rows y0..y1-1 (all
    // multiples of kQualityBlock, inside the frame); pixels nearer the frame's edge than the band-pass reaches
    // add nothing. Blocks outside are left as they were.
    void MeasureBlocks(std::span<const uint8_t> grey, int x0, int y0, int x1, int y1);
    // The score of the central region from the block sums and the frame.
    double RegionScore(std::span<const uint8_t> grey) const;

    std::vector<float> FInner; // the inner Gaussian's taps, 0..radius, multiples of 1/65536
    std::vector<float> FOuter; // the outer Gaussian's taps, 0..radius, multiples of 1/65536
    int FRadius = 0;           // of the outer Gaussian, which the inner one is padded to
    double FNoiseGain = 0.0;
    std::vector<float> FRingInner; // rows filtered across, 2 x radius + 1 of them, each kFrameWidth wide
    std::vector<float> FRingOuter;
    std::vector<double> FBand;     // one row of each Gaussian down the columns
    std::vector<double> FBlocks;   // structure energy per block, kBlockRows x kBlockColumns
    std::vector<double> FIntegral; // sums of FBlocks from the top-left, (kBlockRows + 1) x (kBlockColumns + 1)
};

// TFrameQualityMeter::Score with a meter kept per thread.
double FrameQualityScore(std::span<const uint8_t> grey);

// TFrameQualityMeter::Assess with a meter kept per thread.
TFrameQuality AssessFrame(std::span<const uint8_t> grey, int windowWidth, int windowHeight);
