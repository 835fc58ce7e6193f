/*
 * Shows a percentage gauge as a child window of its own. Both setters change state_ through the
 * gauge arithmetic and hand the earlier state to Changed, which drops changes nobody could see. A
 * visible change is painted at once or, with drawAtOnce_ off, waits in changed_ until
 * InvalidateChanged marks the window. Painting reads only the current state, so several waiting
 * changes cost one drawing.
 */
#include "app/gauge_win.h"

#include "app/dpi_fonts_win.h"
#include "global/wide_win.h"
#include "global/win_error_win.h"
#include "global/window_class_win.h"

namespace {

constexpr wchar_t kClassName[] = L"BrisquelGauge";
constexpr COLORREF kBackground = RGB(255, 255, 255);
constexpr COLORREF kForeColor1 = RGB(255, 255, 255);
constexpr COLORREF kForeColor2 = RGB(128, 128, 255);  // 16744576

// Multiplies before dividing, so that the integer division loses little: from 255 to 128 at step 5
// of 10 gives 255 - 63 = 192. steps must not be zero.
int Mix(int from, int to, int step, int steps) { return from + (to - from) * step / steps; }

}  // namespace

void TGauge::Create(HWND parent, int id) {
    RegisterWindowClass(kClassName, WindowProc);
    // Created hidden and without a size. The window keeps the address of this object, which
    // therefore must not move while the window lives.
    Handle = CreateWindowExW(0, kClassName, Widen(GaugeText(state_)).c_str(), WS_CHILD, 0, 0, 0, 0, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), this);
    if (!Handle) RaiseLastError("CreateWindowExW gauge");
}

void TGauge::SetMaximum(std::int32_t maximum) {
    // The whole state is copied because a new maximum can lower the position as well, and a
    // refused value changes nothing.
    const TGaugeState before = state_;
    SetGaugeMaximum(state_, maximum);
    Changed(before);
}

void TGauge::SetPosition(std::int32_t position) {
    const TGaugeState before = state_;
    SetGaugePosition(state_, position);
    Changed(before);
}

void TGauge::Show() {
    ShowWindow(Handle, SW_SHOWNA);
    UpdateWindow(Handle);
}

void TGauge::SetFont(HFONT font) {
    // Only the handle is kept, so the font has to outlive its use here.
    font_ = font;
    InvalidateRect(Handle, nullptr, FALSE);
}

void TGauge::Changed(const TGaugeState& before) {
    if (before.Maximum == state_.Maximum && before.Position == state_.Position) return;
    // Many small entries move the gauge by less than a pixel and a percent each time.
    const std::string text = GaugeText(state_);
    const bool textChanged = text != GaugeText(before);
    // The window text follows at once, even when the painting has to wait.
    if (textChanged) SetWindowTextW(Handle, Widen(text).c_str());
    RECT client{};
    GetClientRect(Handle, &client);
    // Moving from 10 to 11 of 10000 on a bar 300 wide leaves "0%" and 0 pixels, so nothing is
    // marked. Small steps still add up, since the one that crosses a rounding border differs from
    // its predecessor.
    if (!textChanged && GaugeBarWidth(before, client.right) == GaugeBarWidth(state_, client.right)) return;
    changed_ = true;
    if (drawAtOnce_) {
        InvalidateChanged();
        UpdateWindow(Handle);
    }
}

void TGauge::SetDrawAtOnce(bool atOnce) {
    drawAtOnce_ = atOnce;
    // Whatever was held back while drawing was deferred is painted now.
    if (atOnce && changed_) {
        InvalidateChanged();
        UpdateWindow(Handle);
    }
}

void TGauge::InvalidateChanged() {
    if (!changed_) return;
    changed_ = false;
    // No erasing is asked for, as Paint fills the whole area itself.
    InvalidateRect(Handle, nullptr, FALSE);
}

void TGauge::Paint(HDC dc, const RECT& area) const {
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    SetDCBrushColor(dc, kBackground);
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));

    // The ramp spans the bar: white at its left end, the second colour at its right end.
    const int bar = GaugeBarWidth(state_, width);
    for (int x = 0; x < bar; ++x) {
        const int steps = bar > 1 ? bar - 1 : 1;
        // A bar one pixel wide takes the second colour, and steps stays at 1 to avoid dividing by
        // zero. For a bar of 100, x runs from 0 to 99 over 99 steps, so the last column reaches
        // the second colour exactly.
        const int step = bar > 1 ? x : 1;
        SetDCBrushColor(dc, RGB(Mix(GetRValue(kForeColor1), GetRValue(kForeColor2), step, steps),
                                Mix(GetGValue(kForeColor1), GetGValue(kForeColor2), step, steps),
                                Mix(GetBValue(kForeColor1), GetBValue(kForeColor2), step, steps)));
        const RECT column{area.left + x, area.top, area.left + x + 1, area.bottom};
        // The stock DC brush is recoloured for each column, which spares creating and deleting a
        // brush every time.
        FillRect(dc, &column, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    }

    const std::wstring text = Widen(GaugeText(state_));
    // Until SetFont has supplied a font, the stock GUI font is used.
    SelectedObject font(dc, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutW(dc, area.left + (width - extent.cx) / 2, area.top + (height - extent.cy) / 2, text.c_str(),
             static_cast<int>(text.size()));
}

LRESULT CALLBACK TGauge::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    const auto* gauge = reinterpret_cast<const TGauge*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_ERASEBKGND:
        // Claims the erasing as done; a separate erase would flicker before the drawing.
        return 1;
    case WM_PAINT:
        if (gauge) {
            PaintScope paint(window);
            RECT client{};
            GetClientRect(window, &client);
            // Drawn off screen first, so that a fast run does not flicker.
            MemoryDC memory(paint.Get());
            UniqueBitmap bitmap(CreateCompatibleBitmap(paint.Get(), client.right, client.bottom));
            if (memory.Get() && bitmap.Get()) {
                SelectedObject selected(memory.Get(), bitmap.Get());
                gauge->Paint(memory.Get(), client);
                BitBlt(paint.Get(), 0, 0, client.right, client.bottom, memory.Get(), 0, 0, SRCCOPY);
            } else {
                // Without a memory DC or bitmap the gauge is drawn straight to the window, which
                // may flicker but still shows the right state.
                gauge->Paint(paint.Get(), client);
            }
            return 0;
        }
        break;
    case WM_PRINTCLIENT:
        if (gauge) {
            RECT client{};
            GetClientRect(window, &client);
            // The caller supplies the DC, so there is no paint cycle to begin or end and no
            // buffer.
            gauge->Paint(reinterpret_cast<HDC>(wParam), client);
            return 0;
        }
        break;
    case WM_GETFONT:
        return gauge ? reinterpret_cast<LRESULT>(gauge->font_) : 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
