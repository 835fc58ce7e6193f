/*
 * Builds a new font from the system's current message-font metrics; the caller owns it.
 */
#include "global/message_font_win.h"

#include <windows.h>

#include "global/win_error_win.h"

UniqueFont CreateMessageFont() {
    NONCLIENTMETRICSW metrics{};
    // The system reads the structure's size from this field and fails the call when it is wrong.
    metrics.cbSize = sizeof(metrics);
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        RaiseLastError("SystemParametersInfoW SPI_GETNONCLIENTMETRICS");
    UniqueFont font(CreateFontIndirectW(&metrics.lfMessageFont));
    if (!font.Get()) RaiseLastError("CreateFontIndirectW");
    return font;
}
