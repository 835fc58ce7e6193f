// Waits, as a person looking at the screen would, until a window shows a text: a visible top-level
// window whose title is the text or that has a visible control with that text; then until that
// window has a focused control (keys sent before it would be lost) and nothing left to paint (a
// screenshot then shows it drawn). With --gone, waits until no visible window shows the text.
//   wait_for_window TEXT [--gone] [TIMEOUT_MS = 30000]
// Exit status: 0 the condition holds, 1 the time ran out, 2 bad arguments.
// Scripts that drive the program under Wine (run.sh) use it instead of fixed sleeps.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

std::wstring TextOf(HWND window) {
    wchar_t text[512];
    const int length = GetWindowTextW(window, text, 512);
    return std::wstring(text, static_cast<std::size_t>(length > 0 ? length : 0));
}

BOOL CALLBACK Collect(HWND window, LPARAM param) {
    try {
        reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
    } catch (...) {
        return FALSE;
    }
    return TRUE;
}

std::vector<HWND> VisibleChildren(HWND parent) {
    std::vector<HWND> all;
    std::vector<HWND> visible;
    EnumChildWindows(parent, Collect, reinterpret_cast<LPARAM>(&all));
    for (HWND child : all)
        if (IsWindowVisible(child)) visible.push_back(child);
    return visible;
}

// The visible top-level window that shows `text`, or nullptr.
HWND WindowShowing(const std::wstring& text) {
    std::vector<HWND> tops;
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&tops));
    for (HWND top : tops) {
        if (!IsWindowVisible(top)) continue;
        if (TextOf(top) == text) return top;
        for (HWND child : VisibleChildren(top))
            if (TextOf(child) == text) return top;
    }
    return nullptr;
}

bool ReadyForKeys(HWND top) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &info) && info.hwndFocus;
}

bool Painted(HWND top) {
    if (GetUpdateRect(top, nullptr, FALSE)) return false;
    for (HWND child : VisibleChildren(top))
        if (GetUpdateRect(child, nullptr, FALSE)) return false;
    return true;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2 || argc > 4) return 2;
    const std::wstring text = argv[1];
    bool gone = false;
    DWORD timeoutMs = 30000;
    for (int i = 2; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--gone") == 0) gone = true;
        else timeoutMs = static_cast<DWORD>(std::wcstoul(argv[i], nullptr, 10));
    }
    LocalFree(argv);

    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        const HWND top = WindowShowing(text);
        if (gone ? top == nullptr : (top && ReadyForKeys(top) && Painted(top))) return 0;
        if (GetTickCount64() >= end) return 1;
        Sleep(50);
    }
}
