// Drives the running wizard as a person would, with keys (SendInput), for the benchmarks.
//   wizard_keys start <installation folder>
//                        waits for the window with the focus on "Далее", presses Enter, waits for
//                        the focus in the path field, makes sure it shows the folder (types it
//                        over the proposal when it differs, so that the run can never go to an
//                        unintended place), presses Enter ("Начать"), and returns once the
//                        settings page is gone (the run has begun)
//   wizard_keys finish [timeout ms]
//                        waits for the finish page, prints its label, and closes the window
// Exit status 0 on success, 1 when a step did not happen within its time.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_common_win.h"

namespace {

constexpr DWORD kStepTimeoutMs = 20000;

std::string WindowText(HWND window) {
    // The wizard answers between two parts of its work: a bounded wait.
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 5000, &length)) return {};
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_NORMAL,
                             5000, &copied))
        return {};
    text.resize(copied);
    return Narrow(text);
}

BOOL CALLBACK CollectChild(HWND window, LPARAM param) {
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
    return TRUE;
}

// The visible child control that shows `text`, or nullptr.
HWND VisibleControl(HWND top, std::string_view text) {
    std::vector<HWND> children;
    EnumChildWindows(top, CollectChild, reinterpret_cast<LPARAM>(&children));
    for (HWND child : children)
        if (IsWindowVisible(child) && WindowText(child) == text) return child;
    return nullptr;
}

HWND Focused(HWND top) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

template <typename Condition>
bool WaitFor(Condition condition, DWORD timeoutMs = kStepTimeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!condition()) {
        if (GetTickCount64() >= end) return false;
        Sleep(20);
    }
    return true;
}

bool IsEdit(HWND window) {
    wchar_t name[16] = L"";
    return window && GetClassNameW(window, name, 16) && lstrcmpiW(name, L"Edit") == 0;
}

void BringToFront(HWND top) {
    for (int i = 0; i < 100 && GetForegroundWindow() != top; ++i) {
        SetForegroundWindow(top);
        Sleep(20);
    }
}

void PressEnter(HWND top) {
    BringToFront(top);
    INPUT keys[2]{};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = VK_RETURN;
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
}

// Replaces the field's text by typing, as a person would after selecting it all.
void TypeOver(HWND top, HWND field, const std::string& text) {
    BringToFront(top);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(field, EM_SETSEL, 0, -1, SMTO_NORMAL, 5000, &ignored);
    for (wchar_t c : Widen(text)) {
        INPUT keys[2]{};
        keys[0].type = keys[1].type = INPUT_KEYBOARD;
        keys[0].ki.wScan = keys[1].ki.wScan = c;
        keys[0].ki.dwFlags = KEYEVENTF_UNICODE;
        keys[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
        SendInput(2, keys, sizeof(INPUT));
        Sleep(30);
    }
}

int Fail(const char* what) {
    std::fprintf(stderr, "wizard_keys: %s\n", what);
    return 1;
}

int StartRun(const std::string& folder) {
    const HWND top = bench::WaitForWizardWindow(0, 60000);
    if (!top) return Fail("no wizard window");
    if (!WaitFor([&] { return WindowText(Focused(top)) == texts::kButtonNext; }))
        return Fail("the focus never came to \"Далее\"");
    PressEnter(top);
    if (!WaitFor([&] { return IsEdit(Focused(top)); })) return Fail("the settings page did not show its path field");
    const HWND field = Focused(top);
    const std::string proposed = WindowText(field);
    if (proposed != folder) {
        std::printf("the path field proposed \"%s\": typing \"%s\"\n", proposed.c_str(), folder.c_str());
        TypeOver(top, field, folder);
        if (!WaitFor([&] { return WindowText(field) == folder; }, 5000)) return Fail("the typed folder did not arrive");
    }
    PressEnter(top);
    if (!WaitFor([&] { return VisibleControl(top, texts::kButtonStart) == nullptr; }))
        return Fail("the run did not begin");
    std::printf("run started\n");
    return 0;
}

int FinishRun(DWORD timeoutMs) {
    const HWND top = bench::FindWizardWindow();
    if (!top) return Fail("no wizard window");
    std::string outcome;
    const bool finished = WaitFor(
        [&] {
            if (VisibleControl(top, texts::kFinishedOk)) outcome = texts::kFinishedOk;
            else if (VisibleControl(top, texts::kFinishedBad)) outcome = texts::kFinishedBad;
            return !outcome.empty();
        },
        timeoutMs);
    if (!finished) return Fail("no finish page");
    std::printf("finish page: %s\n", outcome.c_str());
    PostMessageW(top, WM_CLOSE, 0, 0);
    if (!WaitFor([&] { return !IsWindow(top); })) return Fail("the window did not close");
    return outcome == texts::kFinishedOk ? 0 : 1;
}

}  // namespace

int main() {
    const std::vector<std::string> args = bench::Arguments();
    if (args.size() == 2 && args[0] == "start") return StartRun(args[1]);
    if (!args.empty() && args[0] == "finish")
        return FinishRun(args.size() > 1 ? static_cast<DWORD>(std::strtoul(args[1].c_str(), nullptr, 10)) : 600000);
    std::fprintf(stderr, "usage: wizard_keys start <installation folder> | finish [timeout ms]\n");
    return 2;
}
