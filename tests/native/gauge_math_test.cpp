/*
 * Pins the arithmetic behind a gauge: which maximum and position its state accepts, and how the
 * pair becomes a percent text and a bar width, halves going to the even neighbour. The two setters
 * change the state, and the text and width are then computed from whatever the setters let
 * through. A refused value raises no error, so the tests read the fields back to see it.
 */
#include <gtest/gtest.h>

#include <cfenv>

#include "app/gauge_math.h"

namespace {

// The maximum goes first because a position is checked against the one in force: 375 would be
// refused while the default 100 still stands.
TGaugeState Gauge(std::int32_t maximum, std::int32_t position) {
    TGaugeState gauge;
    SetGaugeMaximum(gauge, maximum);
    SetGaugePosition(gauge, position);
    return gauge;
}

}  // namespace

TEST(GaugeMath, StartsAtMaximum100Position0) {
    const TGaugeState gauge;
    EXPECT_EQ(gauge.Maximum, 100);
    EXPECT_EQ(gauge.Position, 0);
    EXPECT_EQ(GaugeText(gauge), "0%");
}

TEST(GaugeMath, PercentRoundsHalfToEven) {
    struct Case {
        std::int32_t maximum, position;
        const char* text;
    };
    const Case cases[] = {
        {1000, 125, "12%"},  // 12.5 goes down to the even 12
        {1000, 375, "38%"},  // 37.5 goes up to the even 38
        {1000, 1000, "100%"}, {1000, 0, "0%"},   {1000, 5, "0%"},  // 0.5 -> 0
        {1000, 15, "2%"},     {1000, 126, "13%"}, {3, 1, "33%"},   {3, 2, "67%"},
        {200, 1, "0%"},       {200, 3, "2%"},  // 1.5 -> 2
    };
    for (const auto& c : cases) {
        const TGaugeState gauge = Gauge(c.maximum, c.position);
        // A refused position would stay 0 and make the text check below misleading, so the test
        // ends here instead.
        ASSERT_EQ(gauge.Position, c.position) << c.maximum << "/" << c.position;
        EXPECT_EQ(GaugeText(gauge), c.text) << c.maximum << "/" << c.position;
    }
}

TEST(GaugeMath, BarWidthRoundsHalfToEven) {
    EXPECT_EQ(GaugeBarWidth(Gauge(1000, 1000), 333), 333);
    EXPECT_EQ(GaugeBarWidth(Gauge(1000, 0), 333), 0);
    EXPECT_EQ(GaugeBarWidth(Gauge(4, 1), 10), 2);  // 2.5 -> 2
    EXPECT_EQ(GaugeBarWidth(Gauge(4, 3), 10), 8);  // 7.5 -> 8
    EXPECT_EQ(GaugeBarWidth(Gauge(1000, 375), 333), 125);  // 124.875
}

// Rounding upward, 12.5 would give 13 and 2.5 would give 3; the results must stay 12 and 2, and
// the caller's mode must still be set afterwards.
TEST(GaugeMath, RoundingIgnoresTheCallersRoundingMode) {
    const int saved = std::fegetround();
    std::fesetround(FE_UPWARD);
    const TGaugeState gauge = Gauge(1000, 125);
    const std::string text = GaugeText(gauge);
    const int bar = GaugeBarWidth(Gauge(4, 1), 10);
    const int mode = std::fegetround();
    // Restored before the checks, so that they and later tests run in the usual mode.
    std::fesetround(saved);
    EXPECT_EQ(text, "12%");
    EXPECT_EQ(bar, 2);
    EXPECT_EQ(mode, FE_UPWARD);
}

TEST(GaugeMath, MaximumZeroOrBelowIsRefused) {
    TGaugeState gauge;
    SetGaugeMaximum(gauge, 0);
    EXPECT_EQ(gauge.Maximum, 100);
    SetGaugeMaximum(gauge, -7);
    EXPECT_EQ(gauge.Maximum, 100);
    // 150 refused and 100 accepted show that the limit is still 100, itself included.
    SetGaugePosition(gauge, 150);
    EXPECT_EQ(gauge.Position, 0);
    SetGaugePosition(gauge, 100);
    EXPECT_EQ(gauge.Position, 100);
}

// A position out of range is ignored, not clamped: 1001 leaves 400 rather than giving 1000.
TEST(GaugeMath, PositionOnlyWithinRange) {
    TGaugeState gauge = Gauge(1000, 400);
    SetGaugePosition(gauge, 1001);
    EXPECT_EQ(gauge.Position, 400);
    SetGaugePosition(gauge, -1);
    EXPECT_EQ(gauge.Position, 400);
    SetGaugePosition(gauge, 1000);
    EXPECT_EQ(gauge.Position, 1000);
}

TEST(GaugeMath, LowerMaximumPullsThePositionDown) {
    TGaugeState gauge = Gauge(1000, 400);
    SetGaugeMaximum(gauge, 300);
    EXPECT_EQ(gauge.Maximum, 300);
    EXPECT_EQ(gauge.Position, 300);
    EXPECT_EQ(GaugeText(gauge), "100%");
    SetGaugeMaximum(gauge, 500);  // a higher maximum leaves the position
    EXPECT_EQ(gauge.Position, 300);
}

// A refused maximum is not without effect: 1000 stays, yet the position falls from 400 to 0.
TEST(GaugeMath, RefusedMaximumStillPullsThePositionToTheMinimum) {
    TGaugeState gauge = Gauge(1000, 400);
    SetGaugeMaximum(gauge, 0);
    EXPECT_EQ(gauge.Maximum, 1000);
    EXPECT_EQ(gauge.Position, 0);
    gauge = Gauge(1000, 400);
    SetGaugeMaximum(gauge, -5);  // never below the minimum: a negative position would show "-1%"
    EXPECT_EQ(gauge.Maximum, 1000);
    EXPECT_EQ(gauge.Position, 0);
}

TEST(GaugeMath, EqualMaximumChangesNothing) {
    TGaugeState gauge = Gauge(1000, 400);
    SetGaugeMaximum(gauge, 1000);
    EXPECT_EQ(gauge.Maximum, 1000);
    EXPECT_EQ(gauge.Position, 400);
}
