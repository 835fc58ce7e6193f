/*
 * Keeps the gauge's maximum and position consistent and derives the bar width and percentage from
 * them. The setters leave the maximum positive, which the divisions rely on.
 */
#include "app/gauge_math.h"

#include <cfenv>
#include <cmath>

namespace {

// std::nearbyint follows the current rounding mode; the gauge always rounds half to even.
int RoundHalfToEven(double value) {
    // The rounding mode belongs to the whole thread, so it is put back afterwards. 12.5 gives 12
    // and 37.5 gives 38.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(saved);
    return static_cast<int>(rounded);
}

}  // namespace

void SetGaugeMaximum(TGaugeState& gauge, std::int32_t maximum) {
    if (maximum == gauge.Maximum) return;
    if (maximum > 0) gauge.Maximum = maximum;
    // With position 80, a maximum of 50 gives 50; a refused 0 gives 0.
    if (maximum < gauge.Position) gauge.Position = maximum > 0 ? maximum : 0;
}

void SetGaugePosition(TGaugeState& gauge, std::int32_t position) {
    if (position == gauge.Position) return;
    if (position >= 0 && position <= gauge.Maximum) gauge.Position = position;
}

int GaugeBarWidth(const TGaugeState& gauge, int width) {
    return RoundHalfToEven(static_cast<double>(width) / gauge.Maximum * gauge.Position);
}

int GaugePercent(const TGaugeState& gauge) {
    return RoundHalfToEven(static_cast<double>(gauge.Position) / gauge.Maximum * 100.0);
}

std::string GaugeText(const TGaugeState& gauge) { return std::to_string(GaugePercent(gauge)) + "%"; }
