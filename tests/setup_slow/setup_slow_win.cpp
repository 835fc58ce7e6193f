// setup.exe as the end-to-end tests need it to act while a run is in flight: the same program with
// its own command line, and test hooks set from its environment:
//   SETUP_SLOW_ENTRY_GATE=<semaphore name>   every archive entry's turn waits for a permit of the
//       semaphore; the test releases permits to let entries go. While an entry waits, the window's
//       messages are processed as between any two entries, so the window answers as it would in a
//       long run. Nothing else is held: the workers write, and commit ahead of their turns, the
//       entries after the one held as the program does.
//   SETUP_SLOW_RETRY_WAIT_MS=<ms>            the unattended run waits this long, not a second,
//       before it tries a target that cannot be written again.
#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>

#include "app/test_hooks_win.h"
#include "engine/test_hooks_win.h"
#include "global/handles_win.h"

// This target compiles the program's own WinMain (src/app/main_win.cpp) as SetupWinMain, so
// the Windows headers above declared it under that name; this file defines the real entry.
#undef WinMain
extern "C" int WINAPI SetupWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
extern "C" int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

namespace {

std::wstring Variable(const wchar_t* name) {
    wchar_t value[256] = L"";
    const DWORD length = GetEnvironmentVariableW(name, value, 256);
    return length > 0 && length < 256 ? std::wstring(value, length) : std::wstring();
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    UniqueHandle gate;
    if (const std::wstring name = Variable(L"SETUP_SLOW_ENTRY_GATE"); !name.empty())
        gate.Reset(OpenSemaphoreW(SYNCHRONIZE, FALSE, name.c_str()));
    if (gate) {
        const HANDLE permits = gate.Get();
        test_hooks::BeforeEntry = [permits](std::size_t, const std::function<void()>& processMessages) {
            while (WaitForSingleObject(permits, 10) == WAIT_TIMEOUT) processMessages();
        };
    }
    if (const std::wstring wait = Variable(L"SETUP_SLOW_RETRY_WAIT_MS"); !wait.empty()) {
        const DWORD ms = static_cast<DWORD>(std::stoul(wait));
        test_hooks::UnattendedRetryWait = [ms](DWORD) { Sleep(ms); };
    }
    return SetupWinMain(instance, previous, commandLine, show);
}
