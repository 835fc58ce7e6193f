// The arithmetic of the percentage gauge: what it accepts and what it shows.
#pragma once

#include <cstdint>
#include <string>

// Minimum 0 (never changed), maximum 100 and position 0 until a run sets them.
struct TGaugeState {
    std::int32_t Maximum = 100;
    std::int32_t Position = 0;
};

// A maximum above 0 is taken; in any case a position above the new value is pulled down to it,
// though never below the minimum 0, so a refused maximum of 0 puts the position at 0.
void SetGaugeMaximum(TGaugeState& gauge, std::int32_t maximum);
// Taken only within 0..Maximum.
void SetGaugePosition(TGaugeState& gauge, std::int32_t position);

// width / maximum x position and position / maximum x 100, in double in this order, exact halves
// to the even neighbour.
int GaugeBarWidth(const TGaugeState& gauge, int width);
int GaugePercent(const TGaugeState& gauge);
// "%d%%" of the percentage.
std::string GaugeText(const TGaugeState& gauge);
