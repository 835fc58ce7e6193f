/*
 * Implements a window class that draws one line of coloured text over its container's background.
 * Font and colour live in the window's extra bytes, so each label carries its own state. Messages
 * change that state or the text and invalidate the window, and the next WM_PAINT reads everything
 * again. The class must be registered before the first label is created.
 */
#include "app/effect_label_win.h"

#include <string>

#include "app/dpi_fonts_win.h"
#include "global/window_class_win.h"

namespace {

constexpr int kFontSlot = 0;
// Byte offsets into the extra window memory: the colour follows the font handle, hence the two
// LONG_PTR reserved at registration.
constexpr int kColorSlot = sizeof(LONG_PTR);

void Paint(HWND window) {
    PaintScope paint(window);
    RECT client{};
    GetClientRect(window, &client);
    // The container's colour, as it answers a static control: the label has no background.
    const HWND parent = GetParent(window);
    auto brush = reinterpret_cast<HBRUSH>(
        SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(paint.Get()), reinterpret_cast<LPARAM>(window)));
    if (!brush) brush = GetSysColorBrush(COLOR_BTNFACE);
    FillRect(paint.Get(), &client, brush);

    const int length = GetWindowTextLengthW(window);
    // One character more than the text, for the terminator GetWindowTextW writes; the resize then
    // cuts the string to the characters really copied.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
    const auto font = reinterpret_cast<HFONT>(GetWindowLongPtrW(window, kFontSlot));
    SelectedObject selected(paint.Get(), font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(paint.Get(), TRANSPARENT);
    SetTextColor(paint.Get(), static_cast<COLORREF>(GetWindowLongPtrW(window, kColorSlot)));
    DrawTextW(paint.Get(), text.c_str(), static_cast<int>(text.size()), &client, DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP);
}

LRESULT CALLBACK EffectLabelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        // Nonzero claims the background as erased: Paint fills the whole client area anyway, and
        // erasing first would flicker.
        return 1;
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_SETFONT:
        // Only the handle is kept, so the sender must keep the font alive while the label uses it.
        SetWindowLongPtrW(window, kFontSlot, static_cast<LONG_PTR>(wParam));
        if (LOWORD(lParam)) InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return GetWindowLongPtrW(window, kFontSlot);
    case kEffectLabelSetColor:
        SetWindowLongPtrW(window, kColorSlot, static_cast<LONG_PTR>(wParam));
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_SETTEXT: {
        // The default procedure stores the text first; the repaint then reads the new one.
        const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
        InvalidateRect(window, nullptr, TRUE);
        return result;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

void RegisterEffectLabelClass() {
    RegisterWindowClass(kEffectLabelClass, EffectLabelProc, nullptr, static_cast<int>(2 * sizeof(LONG_PTR)));
}
