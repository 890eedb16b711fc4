// Small helpers of the header writers.
#pragma once

#include <cstdint>

namespace tolvane::syntax {

// True when `value` is a whole number that fits `bits` bits.
inline bool FitsBits(std::int64_t value, int bits) {
    return value >= 0 && value < (std::int64_t{1} << bits);
}

// The low eight bits of a value already checked to fit.
inline std::uint8_t Byte(std::int64_t value) { return static_cast<std::uint8_t>(value); }

}  // namespace tolvane::syntax
