// The wizard's screen density and fonts.
#pragma once

#include <windows.h>

#include "global/gdi_handles_win.h"

// The window's dots per inch (96 where the system cannot say).
UINT WindowDpi(HWND window);
// A length in 96-dpi pixels at the given dpi.
inline int Scale(int pixels, UINT dpi) { return MulDiv(pixels, static_cast<int>(dpi), 96); }

// Tahoma at a character height in 96-dpi pixels, scaled; the system's message font face where
// Tahoma is not installed.
UniqueFont CreateUiFont(int characterHeight, bool bold, UINT dpi);
