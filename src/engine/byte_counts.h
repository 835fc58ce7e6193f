// The run's byte counts and the gauge they drive.
#pragma once

#include <cstdint>

// Kept in 64 bits: two archives together may pass 2 GiB, and two entries naming one data block
// count that block twice.
extern std::int64_t TotalBytes;  // the sizes of the archive files, set at the start of a run
extern std::int64_t DoneBytes;   // the data lengths of the entries done so far

// The gauge holds 32-bit values. A count is divided by the one factor that brings `total` within
// that range (1 while it fits), so position and maximum keep their proportion; the result is
// held within the 32-bit range.
std::int32_t ScaleForGauge(std::int64_t count, std::int64_t total);
