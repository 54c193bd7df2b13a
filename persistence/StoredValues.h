// How stored figures read back from their columns, the same in every reader.
#pragma once

#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

// A value as a NUMERIC(18,3) column holds it: the nearest double of its three decimals. Reading a column, it
// undoes the driver's scaling by a power of ten that is not exact in binary (0.35 reads 0.35, not one ulp
// off); applied to a figure before it is shown and saved, the figure shown is the one every later reading
// gives (the driver rounds half away from zero as this does, and the value is already exact).
inline double StoredDecimal(double value) { return std::round(value * 1000.0) / 1000.0; }
inline double StoredDecimal(const QVariant& value) { return StoredDecimal(value.toDouble()); }

// A nullable integer column: null reads as no value.
inline std::optional<std::int32_t> StoredOptionalInteger(const QVariant& value)
{
    return value.isNull() ? std::nullopt : std::optional<std::int32_t>(value.toInt());
}

// A count column into a 16-bit figure; a stored value outside its range is held at the nearest end.
// A nullable decimal column: none for null.
inline std::optional<double> StoredOptionalDecimal(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    return StoredDecimal(value);
}

inline std::uint16_t StoredCount(const QVariant& value)
{
    return static_cast<std::uint16_t>(std::clamp(value.toInt(), 0, 65535));
}
