// Conversions from a double to an integer type.
//
// A plain cast of a double that is NaN, infinite or beyond the target type is
// undefined behaviour, and every number the runtime converts may come from a
// program, an overlay or a file. So each place where a number becomes an
// integer goes through one of these: TruncateTo where an out-of-range value is
// a fault (the runtime raises error 179 through NumberToInt in exec/value.h),
// SaturateTo where the value is held to the range.
#pragma once

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>

namespace vel {

// 2 to the number of value bits of Int: one past its largest value, exact in a double.
template <std::integral Int>
inline constexpr double kIntLimit = 2.0 * double(Int(1) << (std::numeric_limits<Int>::digits - 1));

// Whether d lies in [Int's minimum, Int's maximum + 1), so that cutting off the
// fraction gives an Int. The test is made before the cut: -32768.5 does not
// fit 16 bits. NaN fails both comparisons.
template <std::integral Int>
constexpr bool FitsInt(double d) {
    constexpr double lo = std::is_signed_v<Int> ? -kIntLimit<Int> : 0.0;
    return d >= lo && d < kIntLimit<Int>;
}

// d cut toward zero, or nothing when it does not fit Int.
template <std::integral Int>
inline std::optional<Int> TruncateTo(double d) {
    if (!FitsInt<Int>(d)) return std::nullopt;
    return static_cast<Int>(d);
}

// d cut toward zero and held to Int's range; NaN gives 0.
template <std::integral Int>
inline Int SaturateTo(double d) {
    if (FitsInt<Int>(d)) return static_cast<Int>(d);
    if (d != d) return 0;
    return d > 0 ? std::numeric_limits<Int>::max() : std::numeric_limits<Int>::min();
}

}  // namespace vel
