// Where the fixation light stood for a frame: side and clock hour.
#pragma once

#include <QString>
#include <cstdint>

struct TFixation {
    QString Side;     // "N" nasal, "T" temporal, or empty
    uint16_t Pos = 0; // clock hour: 0, 2, 4, 6, 8, 10, 12

    bool operator==(const TFixation&) const = default;
};
