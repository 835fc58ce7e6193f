// Start-up time of the installer: from CreateProcess to its first painted window, several times.
//   startup_time <setup.exe> [runs = 5]
// Each run starts the program in its own folder, waits for its visible window titled
// "Установка обновлений", then for the window to have no part left to paint (its first WM_PAINT
// handled), closes it with WM_CLOSE and waits for the process to end.
// Prints one line per run and: median_visible_ms=<..> median_painted_ms=<..>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_common_win.h"
#include "global/handles_win.h"
#include "global/win_error_win.h"

namespace {

constexpr DWORD kWindowTimeoutMs = 30000;
constexpr DWORD kPaintTimeoutMs = 5000;

struct Started {
    UniqueHandle process;
    DWORD id;
};

Started Start(const std::wstring& program) {
    const auto slash = program.find_last_of(L'\\');
    const std::wstring folder = slash == std::wstring::npos ? L"." : program.substr(0, slash);
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &info))
        RaiseLastError("CreateProcessW " + Narrow(program));
    CloseHandle(info.hThread);
    return Started{UniqueHandle(info.hProcess), info.dwProcessId};
}

// True once the window has no region waiting for WM_PAINT; a WM_NULL round trip first makes sure
// the program's thread has come back to its message loop after showing the window.
bool WaitPainted(HWND window) {
    const ULONGLONG end = GetTickCount64() + kPaintTimeoutMs;
    for (;;) {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, kPaintTimeoutMs, &result);
        if (!GetUpdateRect(window, nullptr, FALSE)) return true;
        if (GetTickCount64() >= end) return false;
        Sleep(2);
    }
}

}  // namespace

int main() {
    try {
        const std::vector<std::string> args = bench::Arguments();
        if (args.empty() || args.size() > 2) {
            std::fprintf(stderr, "usage: startup_time <setup.exe> [runs]\n");
            return 2;
        }
        wchar_t full[MAX_PATH];
        if (!GetFullPathNameW(Widen(args[0]).c_str(), MAX_PATH, full, nullptr)) RaiseLastError("GetFullPathNameW");
        const int runs = args.size() > 1 ? std::atoi(args[1].c_str()) : 5;

        std::vector<double> visible, painted;
        for (int run = 1; run <= runs; ++run) {
            const bench::Stopwatch clock;
            Started child = Start(full);
            const HWND window = bench::WaitForWizardWindow(child.id, kWindowTimeoutMs, 2);
            if (!window) throw std::runtime_error("no window within 30 s");
            visible.push_back(clock.ElapsedMs());
            if (!WaitPainted(window)) throw std::runtime_error("the window was not painted within 5 s");
            painted.push_back(clock.ElapsedMs());
            std::printf("run %d: visible %.0f ms, painted %.0f ms\n", run, visible.back(), painted.back());

            PostMessageW(window, WM_CLOSE, 0, 0);
            if (WaitForSingleObject(child.process.Get(), 10000) != WAIT_OBJECT_0) {
                TerminateProcess(child.process.Get(), 1);
                throw std::runtime_error("the program did not end within 10 s of WM_CLOSE");
            }
            Sleep(300);
        }
        std::printf("median_visible_ms=%.0f median_painted_ms=%.0f runs=%d\n", bench::Median(visible),
                    bench::Median(painted), runs);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "startup_time: %s\n", error.what());
        return 1;
    }
}
