// setup.exe as the end-to-end tests need it to act while a run is in flight: the same program with
// its own command line, and test hooks set from its environment:
//   SETUP_SLOW_ENTRY_GATE=<semaphore name>   every archive entry's turn waits for a permit of the
//       semaphore; the test releases permits to let entries go. While an entry waits, the window's
//       messages are processed as between any two entries, so the window answers as it would in a
//       long run. A worker commits an entry, ahead of its turn as the program does, only once its
//       turn has been let go: what stands on disk is what the test has let through.
//   SETUP_SLOW_RETRY_WAIT_MS=<ms>            the unattended run waits this long, not a second,
//       before it tries a target that cannot be written again.
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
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

// How far the turns of the archive in hand have been let go; archives are extracted one after the
// other, and each one's commits are over when the next one's first turn comes.
class TTurnsLetGo {
public:
    void Begin(std::size_t index) {
        const std::lock_guard lock(mutex_);
        letGo_ = index;
    }
    void LetGo(std::size_t index) {
        {
            const std::lock_guard lock(mutex_);
            letGo_ = index + 1;
        }
        changed_.notify_all();
    }
    void WaitFor(std::size_t index, const std::function<bool()>& dropped) {
        std::unique_lock lock(mutex_);
        while (index >= letGo_ && !dropped()) changed_.wait_for(lock, std::chrono::milliseconds(10));
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t letGo_ = 0;
};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    UniqueHandle gate;
    if (const std::wstring name = Variable(L"SETUP_SLOW_ENTRY_GATE"); !name.empty())
        gate.Reset(OpenSemaphoreW(SYNCHRONIZE, FALSE, name.c_str()));
    TTurnsLetGo turns;
    if (gate) {
        const HANDLE permits = gate.Get();
        test_hooks::BeforeEntry = [permits, &turns](std::size_t index, const std::function<void()>& processMessages) {
            turns.Begin(index);
            while (WaitForSingleObject(permits, 10) == WAIT_TIMEOUT) processMessages();
            turns.LetGo(index);
        };
        test_hooks::BeforeCommit = [&turns](std::size_t index, const std::function<bool()>& dropped) {
            turns.WaitFor(index, dropped);
        };
    }
    if (const std::wstring wait = Variable(L"SETUP_SLOW_RETRY_WAIT_MS"); !wait.empty()) {
        const DWORD ms = static_cast<DWORD>(std::stoul(wait));
        test_hooks::UnattendedRetryWait = [ms](DWORD) { Sleep(ms); };
    }
    return SetupWinMain(instance, previous, commandLine, show);
}
