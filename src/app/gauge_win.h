// The percentage gauge of the progress page: a window the program draws itself. Its window text
// is the percentage shown, so that screen readers read it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "app/gauge_math.h"

class TGauge {
public:
    TGauge() = default;
    TGauge(const TGauge&) = delete;
    TGauge& operator=(const TGauge&) = delete;

    // Created hidden, with the maximum 100 and the position 0; destroyed with its parent.
    void Create(HWND parent, int id);
    HWND Handle = nullptr;

    // A change is drawn at once, not when pending messages are next processed, unless drawing at
    // once is off. The window text follows every change at once either way. A change that alters
    // nothing drawn (the same bar width and percentage) draws nothing.
    void SetMaximum(std::int32_t maximum);
    void SetPosition(std::int32_t position);
    // Off while a run paints at most at a frame rate: a change is then only remembered, until
    // InvalidateChanged marks the window for painting. On again, what is remembered is drawn.
    void SetDrawAtOnce(bool atOnce);
    void InvalidateChanged();
    void Show();
    void SetFont(HFONT font);
    const TGaugeState& State() const { return state_; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Paint(HDC dc, const RECT& area) const;
    void Changed(const TGaugeState& before);

    TGaugeState state_;
    HFONT font_ = nullptr;
    bool drawAtOnce_ = true;
    bool changed_ = false;  // a change not drawn yet, while drawing at once is off
};
