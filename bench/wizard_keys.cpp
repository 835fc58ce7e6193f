// Drives the running wizard as a person would, with keys (SendInput), for the benchmarks.
//   wizard_keys start <installation folder>
//                        waits for the window with the focus on "Далее", presses Enter, waits for
//                        the focus in the path field, makes sure it shows the folder (types it
//                        over the proposal when it differs, so that the run can never go to an
//                        unintended place), presses Enter ("Начать"), and returns once the
//                        settings page is gone (the run has begun)
//   wizard_keys finish [timeout ms]
//                        waits for the finish page, prints its label, and closes the window
//   wizard_keys run <installation folder> [timeout ms]
//                        start and finish in one, timed as a person sees it: from the Enter on
//                        "Начать" to the finish label shown; prints run_ms=<that time>
//                        peak_ws_mib=<setup's peak working set> outcome=<ok|bad>
// Exit status 0 on success, 1 when a step did not happen within its time.
#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_common_win.h"
#include "global/handles_win.h"

namespace {

constexpr DWORD kStepTimeoutMs = 20000;

using bench::ControlShowing;
using bench::WindowText;

HWND VisibleControl(HWND top, std::string_view text) { return ControlShowing(top, text, true); }

HWND Focused(HWND top) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

template <typename Condition>
bool WaitFor(Condition condition, DWORD timeoutMs = kStepTimeoutMs, DWORD pollMs = 20) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!condition()) {
        if (GetTickCount64() >= end) return false;
        Sleep(pollMs);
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

void SendEnter() {
    INPUT keys[2]{};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = VK_RETURN;
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
}

void PressEnter(HWND top) {
    BringToFront(top);
    SendEnter();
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

// Welcome -> Settings, with the path field showing `folder`; returns the window, or nullptr.
HWND OpenSettings(const std::string& folder) {
    const auto failed = [](const char* what) -> HWND {
        Fail(what);
        return nullptr;
    };
    const HWND top = bench::WaitForWizardWindow(0, 60000);
    if (!top) return failed("no wizard window");
    if (!WaitFor([&] { return WindowText(Focused(top)) == texts::kButtonNext; }))
        return failed("the focus never came to \"Далее\"");
    PressEnter(top);
    if (!WaitFor([&] { return IsEdit(Focused(top)); })) return failed("the settings page did not show its path field");
    const HWND field = Focused(top);
    const std::string proposed = WindowText(field);
    if (proposed != folder) {
        std::printf("the path field proposed \"%s\": typing \"%s\"\n", proposed.c_str(), folder.c_str());
        TypeOver(top, field, folder);
        if (!WaitFor([&] { return WindowText(field) == folder; }, 5000)) return failed("the typed folder did not arrive");
    }
    return top;
}

int StartRun(const std::string& folder) {
    const HWND top = OpenSettings(folder);
    if (!top) return 1;
    PressEnter(top);
    if (!WaitFor([&] { return VisibleControl(top, texts::kButtonStart) == nullptr; }))
        return Fail("the run did not begin");
    std::printf("run started\n");
    return 0;
}

double PeakWorkingSetMiB(HWND window) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, processId));
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!process || !K32GetProcessMemoryInfo(process.Get(), &counters, sizeof counters)) return -1;
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// The clock runs from the Enter on "Начать" to the finish page. The labels are found before the
// run (on their hidden page), and then only the style of their page is polled: that asks the Wine
// server, not the wizard's thread, and one request per poll (IsWindowVisible on both labels took
// three, a sixth of the server's requests during a run of small files) keeps the measurement from
// slowing the run it measures.
int TimedRun(const std::string& folder, DWORD timeoutMs) {
    const HWND top = OpenSettings(folder);
    if (!top) return 1;
    const HWND ok = ControlShowing(top, texts::kFinishedOk, false);
    const HWND bad = ControlShowing(top, texts::kFinishedBad, false);
    if (!ok || !bad) return Fail("no finish labels");
    const HWND finishPage = GetParent(ok);
    bench::WarmMemory();
    BringToFront(top);
    const bench::Stopwatch clock;
    SendEnter();
    const bool finished =
        WaitFor([&] { return (GetWindowLongW(finishPage, GWL_STYLE) & WS_VISIBLE) != 0; }, timeoutMs, 2);
    const double elapsed = clock.ElapsedMs();
    if (!finished) return Fail("no finish page");
    const bool succeeded = IsWindowVisible(ok) != FALSE;
    std::printf("run_ms=%.1f peak_ws_mib=%.1f outcome=%s\n", elapsed, PeakWorkingSetMiB(top), succeeded ? "ok" : "bad");
    PostMessageW(top, WM_CLOSE, 0, 0);
    if (!WaitFor([&] { return !IsWindow(top); })) return Fail("the window did not close");
    return succeeded ? 0 : 1;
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
    if (args.size() >= 2 && args[0] == "run")
        return TimedRun(args[1], args.size() > 2 ? static_cast<DWORD>(std::strtoul(args[2].c_str(), nullptr, 10)) : 600000);
    std::fprintf(stderr, "usage: wizard_keys start <installation folder> | finish [timeout ms] | run <installation folder> [timeout ms]\n");
    return 2;
}
