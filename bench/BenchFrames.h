// The synthetic frames every analysis benchmark and its peer run on.
#pragma once

#include <cstdint>
#include <vector>

struct TBenchFrame {
    std::vector<uint8_t> Grey;    // 640x480
    int Left, Top, Right, Bottom; // the selection over the lit band
    double Sensitivity;
};

// A normal endothelium (2500 cells/mm², about 140 pixels per cell) and a dense one (3400 cells/mm²).
const TBenchFrame& NormalFrame();
const TBenchFrame& DenseFrame();
