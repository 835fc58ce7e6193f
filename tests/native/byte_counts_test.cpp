#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/byte_counts.h"

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();

TEST(ScaleForGauge, CountsWithinRangeAreUnchanged) {
    EXPECT_EQ(ScaleForGauge(0, 0), 0);
    EXPECT_EQ(ScaleForGauge(38, 38), 38);
    EXPECT_EQ(ScaleForGauge(3, 38), 3);
    EXPECT_EQ(ScaleForGauge(kMax, kMax), kMax);
}

TEST(ScaleForGauge, TotalsPastTwoGigabytesAreDividedDownTogether) {
    const std::int64_t total = 3LL << 31;  // two archives of 3 GiB together
    const std::int32_t maximum = ScaleForGauge(total, total);
    EXPECT_GT(maximum, 0);
    EXPECT_LE(maximum, kMax);
    EXPECT_EQ(ScaleForGauge(total / 2, total), maximum / 2);
    EXPECT_EQ(ScaleForGauge(0, total), 0);
    // The proportion stays: a third done shows as a third of the gauge.
    EXPECT_NEAR(static_cast<double>(ScaleForGauge(total / 3, total)) / maximum, 1.0 / 3, 1e-6);
}

TEST(ScaleForGauge, JustPastTheRangeHalvesTheCounts) {
    EXPECT_EQ(ScaleForGauge(kMax + 1, kMax + 1), (kMax + 1) / 2);
    EXPECT_EQ(ScaleForGauge(4, kMax + 1), 2);
}

TEST(ScaleForGauge, TheLargestTotalStillFits) {
    const std::int64_t total = std::numeric_limits<std::int64_t>::max();
    EXPECT_LE(ScaleForGauge(total, total), kMax);
    EXPECT_GT(ScaleForGauge(total, total), kMax / 2);
}

TEST(ScaleForGauge, CountsBeyondTheTotalAreHeldInRange) {
    // Two entries naming one block count it twice, so the done count may pass the total.
    EXPECT_EQ(ScaleForGauge(5 * kMax, kMax), kMax);
}

}  // namespace
