#include <windows.h>

#include "app/setup_program_win.h"
#include "global/redirection_trust_win.h"
#include "global/wide_win.h"

// The program's load configuration: the loader resolves its static imports from the system folder
// alone (the dependent-load flags; mingw-w64's header calls the field Reserved1), so a DLL lying
// beside setup.exe is never taken for one, before WinMain runs too. The build points the header's
// load-configuration directory at it (scripts/fill-load-config.py).
namespace {
constexpr IMAGE_LOAD_CONFIG_DIRECTORY64 ImportsFromTheSystemFolder() {
    IMAGE_LOAD_CONFIG_DIRECTORY64 config{};
    config.Size = sizeof config;
    config.Reserved1 = LOAD_LIBRARY_SEARCH_SYSTEM32;
    return config;
}
}  // namespace

// Constant data, written by the compiler: the loader reads it before any code of ours runs.
extern "C" __attribute__((used)) constinit const IMAGE_LOAD_CONFIG_DIRECTORY64 _load_config_used =
    ImportsFromTheSystemFolder();

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Before anything loads a DLL: never one lying beside the program (a downloads folder). The
    // delay-loaded comctl32.dll, and what it pulls in, load after this line.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Before the first path is opened: a junction that a user without our rights made on the way
    // to a file is not followed, where Windows offers that. Where it does not, the run is the same.
    EnforceRedirectionTrust();
    return RunSetup(Narrow(GetCommandLineW()));
}
