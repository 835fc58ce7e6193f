/*
 * Fills in a window class for the running executable's module and registers it, counting a name
 * that is already registered as success.
 */
#include "global/window_class_win.h"

#include "global/wide_win.h"
#include "global/win_error_win.h"

void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HBRUSH background, int extraBytes) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.cbWndExtra = extraBytes;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    // The first registration stands: a later call with the same name leaves its own procedure,
    // background and extra bytes unused.
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        RaiseLastError("RegisterClassExW " + Narrow(name));
}
