// The system's message box, as the program's error boxes show it.
#pragma once

#include <windows.h>

#include <string>

// MessageBoxW, with the box's text control fitted to the ink of its text before the box is first
// drawn (see box_text_fit_win.h): the box sizes the control to the advance widths of the text's
// widest line, and a last glyph whose ink reaches past its advance would be cut at the control's
// edge. Returns what MessageBoxW returns.
int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type);
