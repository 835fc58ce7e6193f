// Small pieces the benchmark programs share: the wide command line and a scratch folder's
// arguments, the memory warm-up before a clock starts, a stopwatch, the process's peak working set,
// finding the wizard's window, and percentiles.
#pragma once

#include <windows.h>
#include <psapi.h>
#include <shellapi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "global/ui_texts.h"
#include "global/wide_win.h"

namespace bench {

// The program's arguments after its own name, as UTF-8.
inline std::vector<std::string> Arguments() {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; wide && i < count; ++i) arguments.push_back(Narrow(wide[i]));
    if (wide) LocalFree(wide);
    return arguments;
}

// The arguments `<folder> [count]` of a benchmark that works in a scratch folder, which is made
// when missing. False, after printing `usage`, when the folder is not given.
struct TScratchArguments {
    std::string Folder;
    int Count = 0;
};
inline bool ScratchArguments(const char* usage, int defaultCount, TScratchArguments& out) {
    const std::vector<std::string> args = Arguments();
    if (args.empty()) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return false;
    }
    out.Folder = args[0];
    out.Count = args.size() > 1 ? std::atoi(args[1].c_str()) : defaultCount;
    CreateDirectoryW(Widen(out.Folder).c_str(), nullptr);
    return true;
}

// Touches and frees BENCH_WARM_MIB MiB (an environment variable; nothing when unset) right before
// a clock starts. On a virtual machine that hands memory left free for a moment back to its host,
// a program that writes into the page cache soon after earlier runs freed theirs otherwise meets
// memory the host has to fault in again, several times slower, depending on how long it took to
// get there (a process started by Wine, or a wizard driven page by page first). Freed just now,
// the memory is ready again for whichever side runs next.
inline void WarmMemory() {
    char value[32];
    const DWORD length = GetEnvironmentVariableA("BENCH_WARM_MIB", value, sizeof value);
    if (length == 0 || length >= sizeof value) return;
    const SIZE_T bytes = static_cast<SIZE_T>(std::strtoull(value, nullptr, 10)) << 20;
    if (bytes == 0) return;
    void* block = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!block) return;
    for (SIZE_T at = 0; at < bytes; at += 4096) static_cast<volatile char*>(block)[at] = 1;
    VirtualFree(block, 0, MEM_RELEASE);
}

class Stopwatch {
public:
    Stopwatch() {
        QueryPerformanceFrequency(&frequency_);
        Restart();
    }
    void Restart() { QueryPerformanceCounter(&start_); }
    double ElapsedMs() const {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return 1000.0 * static_cast<double>(now.QuadPart - start_.QuadPart) / static_cast<double>(frequency_.QuadPart);
    }

private:
    LARGE_INTEGER frequency_{};
    LARGE_INTEGER start_{};
};

inline double PeakWorkingSetMiB() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

struct WindowSearch {
    std::wstring title;
    DWORD processId;  // 0: any process
    HWND found;
};

inline BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<WindowSearch*>(param);
    if (!IsWindowVisible(window)) return TRUE;
    if (search->processId != 0) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != search->processId) return TRUE;
    }
    wchar_t text[256];
    const int length = GetWindowTextW(window, text, 256);
    if (length > 0 && search->title == std::wstring_view(text, static_cast<std::size_t>(length))) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The visible top-level window of the wizard, of the given process when processId is not 0.
inline HWND FindWizardWindow(DWORD processId = 0) {
    WindowSearch search{Widen(texts::kAppTitle), processId, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline HWND WaitForWizardWindow(DWORD processId, DWORD timeoutMs, DWORD pollMs = 20) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        if (HWND window = FindWizardWindow(processId)) return window;
        if (GetTickCount64() >= end) return nullptr;
        Sleep(pollMs);
    }
}

// The text of a window of the wizard, asked for across processes.
inline std::string WindowText(HWND window) {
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

inline BOOL CALLBACK CollectChild(HWND window, LPARAM param) {
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
    return TRUE;
}

// The child control that shows `text` (only a visible one when asked so), or nullptr.
inline HWND ControlShowing(HWND top, std::string_view text, bool visibleOnly) {
    std::vector<HWND> children;
    EnumChildWindows(top, CollectChild, reinterpret_cast<LPARAM>(&children));
    for (HWND child : children)
        if ((!visibleOnly || IsWindowVisible(child)) && WindowText(child) == text) return child;
    return nullptr;
}

// The value below which the given share of the samples lies (nearest rank).
inline double Percentile(std::vector<double> samples, double share) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(samples.size())));
    return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

inline double Median(const std::vector<double>& samples) {
    if (samples.empty()) return 0;
    std::vector<double> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t middle = sorted.size() / 2;
    return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

}  // namespace bench
