/*
 * Takes a snapshot of a dialog by listing its child windows and sorting the visible ones, by class
 * and style, into buttons, an icon and message text. WaitForBoxReady repeats the snapshot until
 * the box has buttons and the focus check holds, or the time is up.
 */
#include "support/box_reader.h"

#include "global/wide_win.h"
#include "support/window_driver.h"

namespace driver {

namespace {

std::string ClassOf(HWND window) {
    wchar_t name[64] = L"";
    const int length = GetClassNameW(window, name, 64);
    // A failed call gives an empty name, which matches no kind in ReadBox, so that window is
    // passed over.
    return Narrow(std::wstring_view(name, static_cast<std::size_t>(length > 0 ? length : 0)));
}

BOOL CALLBACK CollectChild(HWND window, LPARAM param) {
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
    return TRUE;
}

}  // namespace

TBox ReadBox(HWND box) {
    TBox seen;
    seen.Title = StoredText(box);
    seen.Owner = GetWindow(box, GW_OWNER);
    std::vector<HWND> children;
    EnumChildWindows(box, CollectChild, reinterpret_cast<LPARAM>(&children));
    for (HWND child : children) {
        if (!IsWindowVisible(child)) continue;
        const std::string kind = ClassOf(child);
        if (kind == "Button") {
            seen.Buttons.push_back(StoredText(child));
        } else if (kind == "Static" && (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            DWORD_PTR icon = 0;
            // Unlike the texts, the icon has to be asked for with a message; a program that does
            // not answer within five seconds leaves Icon unchanged.
            if (SendMessageTimeoutW(child, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 5000, &icon))
                seen.Icon = reinterpret_cast<HICON>(icon);
        } else if (kind == "Static") {
            const std::string text = StoredText(child);
            if (text.empty()) continue;
            if (!seen.Message.empty()) seen.Message += "\n";
            seen.Message += text;
        }
    }
    return seen;
}

bool WaitForBoxReady(HWND box, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        // Looks before it checks the clock, so even a timeout of 0 gets one full look.
        if (!ReadBox(box).Buttons.empty() && WaitForFocus(box, 0)) return true;
        if (GetTickCount64() >= end) return false;
        Sleep(20);
    }
}

}  // namespace driver
