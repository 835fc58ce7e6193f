// A dialog's text control made wide enough for the ink of its text. A message box sizes its text
// control to the advance widths of the text's widest line (DrawText's DT_CALCRECT), and the
// control clips what it draws at its edge; where the last glyph's ink reaches past its advance (a
// "d" in the message font under Wine, by two pixels), that glyph is cut.
#pragma once

#include <windows.h>

// Measures, with the control's own font and its own wrapping (its width, its style's DrawText
// flags), how far the drawn text reaches, and widens the control to that and the dialog by as much,
// so that the margin between the text and the dialog's edge stays as the system made it; the
// buttons move by half as much, so that they stay centred. The dialog keeps its centre. A dialog
// without such a control, or whose text fits, or that cannot be measured, is left as it is.
void FitBoxTextToInk(HWND dialog) noexcept;
