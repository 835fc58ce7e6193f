// setup.exe as the end-to-end tests need it to act while a run is in flight: the same program,
// whose every archive entry waits for a permit of the semaphore named on the command line. The
// test releases permits to let entries go; while an entry waits, the window's messages are
// processed as between any two entries, so the window answers as it would in a long run.
//   setup_slow.exe <semaphore name>     (without a name the run is not held)
#include <windows.h>
#include <shellapi.h>

#include "global/handles_win.h"
#include "engine/test_hooks_win.h"

// This target compiles the program's own WinMain (src/app/main_win.cpp) as SetupWinMain, so
// the Windows headers above declared it under that name; this file defines the real entry.
#undef WinMain
extern "C" int WINAPI SetupWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
extern "C" int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

namespace {

UniqueHandle OpenGate() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    UniqueHandle gate;
    if (argv && argc >= 2) gate.Reset(OpenSemaphoreW(SYNCHRONIZE, FALSE, argv[1]));
    LocalFree(argv);
    return gate;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    const UniqueHandle gate = OpenGate();
    if (gate) {
        const HANDLE permits = gate.Get();
        test_hooks::BeforeEntry = [permits](const std::function<void()>& processMessages) {
            while (WaitForSingleObject(permits, 10) == WAIT_TIMEOUT) processMessages();
        };
    }
    return SetupWinMain(instance, previous, commandLine, show);
}
