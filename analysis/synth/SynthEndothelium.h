// Generator of synthetic specular-microscope endothelium frames: a jittered hexagonal mosaic of bright cell
// bodies on dark borders, with the true cell centres.
#pragma once

#include <cstdint>
#include <vector>

struct TSynthParams {
    int Width = 640;
    int Height = 480;
    double DensityPerMm2 = 2500.0; // cells per mm²
    double MmPerPixel = 0.0017;    // with 2500 cells/mm² a cell covers about 140 pixels
    double SizeVariation = 0.15;   // random shift of each cell centre, as a fraction of the lattice pitch
    double BorderWidth = 2.0;      // width of the dark border between cells, pixels
    double Blur = 0.8;             // Gaussian blur sigma, pixels (0 = sharp)
    double Noise = 2.0;            // Gaussian noise sigma, grey levels
    double Illumination = 0.25;    // darkening from the left to the right edge of the field (0 = even)
    double Contrast = 1.0;         // scales the step from border to body
    double BodyLevel = 170.0;      // grey level of a cell body centre before illumination
    double BorderLevel = 60.0;     // grey level of the dark borders before illumination
    double BackgroundLevel = 12.0; // grey level outside the illuminated field
    double FieldWidth = 240.0;     // width of the vertical illuminated band in the middle (0 = whole frame)
    uint64_t Seed = 1;
};

// One true cell: its centroid (row, column) over the pixels nearest to its centre point.
struct TSynthCell {
    double Row = 0.0;
    double Col = 0.0;
    int Area = 0;         // pixels of the cell inside the frame
    bool Whole = false;   // the cell does not touch the frame edge
    bool InField = false; // the cell lies wholly in the evenly lit part of the band
};

struct TSynthFrame {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Grey;     // row-major, Width x Height
    std::vector<TSynthCell> Cells; // cells with at least one pixel in the frame
};

// Blurs a w x h picture in place with a separable Gaussian of sigma pixels, its edges clamped; nothing for a
// sigma of 0 or less.
void SynthBlur(std::vector<double>& picture, int w, int h, double sigma);

// The lattice pitch (distance between neighbouring cell centres, pixels) the parameters give.
double SynthPitch(const TSynthParams& params);

// Generates one frame; the same parameters and seed give the same frame. Throws std::invalid_argument on
// parameters out of range (non-positive size, density or scale, variation outside 0..0.45, negative blur or
// noise).
TSynthFrame GenerateEndothelium(const TSynthParams& params);
