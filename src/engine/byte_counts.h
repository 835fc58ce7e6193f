// The run's byte counts (TRunContext) as the gauge shows them.
#pragma once

#include <cstdint>

// The gauge holds 32-bit values. A count is divided by the one factor that brings `total` within
// that range (1 while it fits), so position and maximum keep their proportion; the result is
// held within the 32-bit range.
std::int32_t ScaleForGauge(std::int64_t count, std::int64_t total);
