// Test frames of 640x480 whose grey statistics are known exactly: a mean level with a quarter of the pixels
// moved by the same step up or down, so the variance is a quarter of the step squared.
#pragma once

#include <QImage>

// Mean `mean`; standard deviation step/2 (variance step²/4), or a flat frame with step 0.
QImage GreyFrame(int mean, int step);

// A synthetic endothelium frame (2500 cells/mm², evenly lit band in columns 200..439) in 24-bit colour.
QImage EndotheliumFrame();
// A selection inside that frame's lit band, within the frame view, holding well over 30 cells.
inline constexpr int kCellsLeft = 212, kCellsTop = 20, kCellsRight = 428, kCellsBottom = 300;
