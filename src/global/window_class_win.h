// Registration of the program's own window classes.
#pragma once

#include <windows.h>

// Registers a window class of this module with the arrow cursor; a class already registered by an
// earlier call counts as done, so callers simply call it before each CreateWindowExW. `background`
// may be null (the window paints its background itself); `extraBytes` is the class's per-window
// storage. Raises EWinError when the system refuses the class.
void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HBRUSH background = nullptr, int extraBytes = 0);
