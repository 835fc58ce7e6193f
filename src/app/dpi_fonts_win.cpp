/*
 * Answers two questions for the layout code: how dense the window's screen is, and which font to
 * draw with at that density. The density comes from the window itself where the system can report
 * it, otherwise from the screen's device context. The font face is chosen once and kept for the
 * life of the process, while the fonts are created anew on each call.
 */
#include "app/dpi_fonts_win.h"

#include <cwchar>

#include "global/win_error_win.h"

namespace {

int CALLBACK NoteFontFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    // Zero ends the enumeration: one match is enough to know that the face exists.
    return 0;
}

bool FontInstalled(const wchar_t* face) {
    WindowDC screen(nullptr);
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    // The copy stops one short of the array, so the last element stays zero and ends the string.
    wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
    bool found = false;
    EnumFontFamiliesExW(screen.Get(), &wanted, NoteFontFound, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

const wchar_t* UiFontFace() {
    static wchar_t face[LF_FACESIZE] = L"";
    if (face[0]) return face;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    // Tahoma is also the answer when the system's metrics cannot be read or name no face, so the
    // kept face is never empty.
    if (!FontInstalled(L"Tahoma") &&
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0) &&
        metrics.lfMessageFont.lfFaceName[0])
        wcsncpy(face, metrics.lfMessageFont.lfFaceName, LF_FACESIZE - 1);
    else
        wcsncpy(face, L"Tahoma", LF_FACESIZE - 1);
    return face;
}

}  // namespace

UINT WindowDpi(HWND window) {
    // GetDpiForWindow exists from Windows 10 1607 on; earlier systems report the screen's dpi.
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow && window) {
        // A dpi of 0 means the call failed, for example on an invalid handle; the screen's value
        // is used then.
        if (const UINT dpi = getDpiForWindow(window)) return dpi;
    }
    WindowDC screen(nullptr);
    const int dpi = GetDeviceCaps(screen.Get(), LOGPIXELSY);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

UniqueFont CreateUiFont(int characterHeight, bool bold, UINT dpi) {
    // A negative height asks for the character height, without the internal leading.
    const HFONT font = CreateFontW(-Scale(characterHeight, dpi), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE,
                                   FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                   DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, UiFontFace());
    if (!font) RaiseLastError("CreateFontW");
    return UniqueFont(font);
}
