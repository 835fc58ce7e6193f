/*
 * Runs a test's handler from inside a real window procedure. The constructor passes `this` through
 * CreateWindowExW, WM_NCCREATE stores it in the window, and later messages find the object there.
 * Numbers from WM_APP to WM_APP + 99 go to the handler inside Application.Guard; the rest get
 * default handling.
 */
#include "test_window.h"

namespace {
constexpr wchar_t kClassName[] = L"DialogsTestWindow";
}

TestWindow::TestWindow(Handler handler, bool visible) : handler_(std::move(handler)) {
    // The static initialiser runs once per process, because registering the same class name twice
    // fails.
    static const ATOM registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        windowClass.lpszClassName = kClassName;
        return RegisterClassExW(&windowClass);
    }();
    (void)registered;
    window_ = CreateWindowExW(0, kClassName, L"Окно программы", WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0), 20,
                              20, 320, 200, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (visible) SetForegroundWindow(window_);
}

TestWindow::~TestWindow() { DestroyWindow(window_); }

LRESULT CALLBACK TestWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    }
    // Null for messages that arrive before WM_NCCREATE, which therefore fall through to
    // DefWindowProcW.
    auto* self = reinterpret_cast<TestWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message >= WM_APP && message < WM_APP + 100) {
        Application.Guard([&] { self->handler_(message); });
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void ClearQueue() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}
