/*
 * Measures text in the message font on a screen device context and passes that measure, with a
 * width limit, to the line breaker.
 */
#include "global/message_box_text_win.h"

#include "global/box_text.h"
#include "global/gdi_handles_win.h"
#include "global/message_font_win.h"
#include "global/wide_win.h"

namespace {

int HalfTheWorkArea(HWND owner) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY), &monitor))
        return GetSystemMetrics(SM_CXSCREEN) / 2;
    // Subtracting the edges also holds for a monitor left of the primary one: -1920 to 0 gives
    // 960.
    return (monitor.rcWork.right - monitor.rcWork.left) / 2;
}

}  // namespace

std::wstring MessageBoxText(const std::string& text, HWND owner) {
    // Destruction runs in reverse: the previous font is selected back, the context released, then
    // this font deleted.
    const UniqueFont font = CreateMessageFont();
    const WindowDC dc(nullptr);
    const SelectedObject selected(dc.Get(), font.Get());
    const auto width = [&dc](std::string_view piece) {
        const std::wstring wide = Widen(piece);
        SIZE size{};
        GetTextExtentPoint32W(dc.Get(), wide.c_str(), static_cast<int>(wide.size()), &size);
        return static_cast<int>(size.cx);
    };
    return Widen(WithLongRunsBroken(text, HalfTheWorkArea(owner), width));
}
