// How stored figures read back from their columns, the same in every reader.
#pragma once

#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstdint>

// A NUMERIC(18,3) column: the driver scales the stored integer by a power of ten that is not exact in binary,
// so the value is brought back to the nearest double of its three decimals (0.35 reads 0.35, not one ulp off).
inline double StoredDecimal(const QVariant& value) { return std::round(value.toDouble() * 1000.0) / 1000.0; }

// A count column into a 16-bit figure; a stored value outside its range is held at the nearest end.
inline std::uint16_t StoredCount(const QVariant& value)
{
    return static_cast<std::uint16_t>(std::clamp(value.toInt(), 0, 65535));
}
