// The grey image the analysis works on, made from a colour frame.
#pragma once

#include <QImage>
#include <cstdint>
#include <span>

// Writes the 640x480 grey image of a frame into `grey` (row-major): (R + G + B) / 3 rounded to the nearest
// integer (a third is never a half, so no tie arises). Pixels beyond a smaller picture are 0; a larger one is
// cut at 640x480. Throws std::invalid_argument when `grey` does not hold 640x480 bytes.
void ImageToGrey(const QImage& image, std::span<uint8_t> grey);
