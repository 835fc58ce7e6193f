/*
 * Scales 64-bit counts down to the gauge's 32-bit range.
 */
#include "engine/byte_counts.h"

#include <algorithm>
#include <limits>

std::int32_t ScaleForGauge(std::int64_t count, std::int64_t total) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    // Rounds up: a total of 2147483647 gives 1, and 2147483648 gives 2.
    const std::int64_t divisor = total > kMax ? (total - 1) / kMax + 1 : 1;
    return static_cast<std::int32_t>(std::clamp(count / divisor, kMin, kMax));
}
