// The traced cells' borders drawn over a 640x480 RGB view, so the cells the traced figures count can be seen.
#pragma once

#include "OverlayKernels.h"
#include "TracedCells.h"

#include <cstdint>
#include <span>

// Paints every border pixel of the traced cells that touches a kept cell (among its eight neighbours) in the
// colour; nothing when nothing was traced. rgb holds 640x480 pixels of three bytes, row after row.
void DrawTracedBorders(std::span<uint8_t> rgb, const TTracedCells& traced, TRgbColour colour);
