#include "global/message_box_win.h"

#include "global/box_text_fit_win.h"

namespace {

// The box is laid out in its WM_INITDIALOG, and activated when it is shown, before its first
// paint. Any dialog of the thread activated meanwhile is fitted too: a text that fits is left as
// it is, so fitting again changes nothing.
LRESULT CALLBACK FitOnActivate(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) FitBoxTextToInk(reinterpret_cast<HWND>(wParam));
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A hook of this thread, removed when the box has closed.
class ThreadHook {
public:
    ThreadHook(int kind, HOOKPROC proc) : hook_(SetWindowsHookExW(kind, proc, nullptr, GetCurrentThreadId())) {}
    ThreadHook(const ThreadHook&) = delete;
    ThreadHook& operator=(const ThreadHook&) = delete;
    ~ThreadHook() {
        if (hook_) UnhookWindowsHookEx(hook_);
    }

private:
    HHOOK hook_;
};

}  // namespace

int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type) {
    // Without the hook (the system refused it) the box shows as the system lays it out.
    const ThreadHook fit(WH_CBT, FitOnActivate);
    return MessageBoxW(owner, text.c_str(), caption.c_str(), type);
}
