#include "global/box_text_fit_win.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "global/gdi_handles_win.h"

namespace {

bool IsClass(HWND window, const wchar_t* name) {
    wchar_t kind[32] = L"";
    GetClassNameW(window, kind, 32);
    return lstrcmpiW(kind, name) == 0;
}

// A left-aligned static control with text, as a message box shows its message in.
HWND TextControl(HWND dialog) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (IsClass(child, L"Static") && (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_LEFT &&
            GetWindowTextLengthW(child) > 0)
            return child;
    }
    return nullptr;
}

std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The DrawText flags a left-aligned static control draws its text with.
UINT DrawFlags(HWND control) {
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    UINT flags = DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK;
    if (style & SS_NOPREFIX) flags |= DT_NOPREFIX;
    if (style & SS_EDITCONTROL) flags |= DT_EDITCONTROL;
    return flags;
}

// One past the rightmost column of ink of `text` drawn unclipped in `font`, wrapped at `width` as
// the control wraps it; nothing when it cannot be drawn.
std::optional<int> InkReach(HDC reference, HFONT font, const std::wstring& text, UINT flags, int width) {
    const MemoryDC dc(reference);
    if (!dc.Get()) return std::nullopt;
    const SelectedObject selectedFont(dc.Get(), font);
    TEXTMETRICW metrics{};
    RECT needed{0, 0, width, 0};
    if (!GetTextMetricsW(dc.Get(), &metrics) ||
        !DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &needed, flags | DT_CALCRECT))
        return std::nullopt;
    // Room past the edge for the ink of a glyph that reaches beyond it.
    const int canvasWidth = width + 2 * std::max<int>(metrics.tmMaxCharWidth, 1);
    const int height = std::max<int>(needed.bottom, 1);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = canvasWidth;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const UniqueBitmap bitmap(CreateDIBSection(dc.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap.Get() || !bits) return std::nullopt;
    const SelectedObject selectedBitmap(dc.Get(), bitmap.Get());
    constexpr std::uint32_t kWhite = 0x00FFFFFF;
    auto* pixels = static_cast<std::uint32_t*>(bits);
    std::fill_n(pixels, static_cast<std::size_t>(canvasWidth) * static_cast<std::size_t>(height), kWhite);
    SetTextColor(dc.Get(), RGB(0, 0, 0));
    SetBkMode(dc.Get(), TRANSPARENT);
    RECT rect{0, 0, width, height};
    if (!DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &rect, flags | DT_NOCLIP)) return std::nullopt;
    GdiFlush();
    int reach = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(canvasWidth);
        for (int x = canvasWidth - 1; x >= reach; --x) {
            if ((row[x] & kWhite) != kWhite) {
                reach = x + 1;
                break;
            }
        }
    }
    return reach;
}

// A child's rectangle in its dialog's client coordinates.
RECT RectInDialog(HWND dialog, HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void Widen(HWND dialog, HWND control, int by) {
    constexpr UINT kKeep = SWP_NOZORDER | SWP_NOACTIVATE;
    const RECT text = RectInDialog(dialog, control);
    SetWindowPos(control, nullptr, 0, 0, text.right - text.left + by, text.bottom - text.top, kKeep | SWP_NOMOVE);
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsClass(child, L"Button")) continue;
        const RECT button = RectInDialog(dialog, child);
        SetWindowPos(child, nullptr, button.left + by / 2, button.top, 0, 0, kKeep | SWP_NOSIZE);
    }
    RECT box{};
    GetWindowRect(dialog, &box);
    SetWindowPos(dialog, nullptr, box.left - by / 2, box.top, box.right - box.left + by, box.bottom - box.top, kKeep);
}

}  // namespace

void FitBoxTextToInk(HWND dialog) noexcept {
    try {
        if (!IsClass(dialog, L"#32770")) return;
        const HWND control = TextControl(dialog);
        if (!control) return;
        RECT client{};
        if (!GetClientRect(control, &client)) return;
        auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
        if (!font) font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
        const std::wstring text = WindowText(control);
        const UINT flags = DrawFlags(control);
        const WindowDC reference(control);
        int width = client.right;
        // Wider, the control may take one piece more on a line, whose last glyph is measured in turn.
        for (int round = 0; round < 4; ++round) {
            const std::optional<int> reach = InkReach(reference.Get(), font, text, flags, width);
            if (!reach || *reach <= width) break;
            width = *reach;
        }
        if (width > client.right) Widen(dialog, control, width - client.right);
    } catch (...) {
        // A box that cannot be measured (no memory for its text) shows as the system laid it out.
    }
}
