// Test frames of 640x480 whose grey statistics are known exactly: a mean level with a quarter of the pixels
// moved by the same step up or down, so the variance is a quarter of the step squared.
#pragma once

#include <QImage>

// Mean `mean`; standard deviation step/2 (variance step²/4), or a flat frame with step 0.
QImage GreyFrame(int mean, int step);
