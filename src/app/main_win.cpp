#include <windows.h>

#include "app/setup_program_win.h"
#include "global/redirection_trust_win.h"
#include "global/wide_win.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Before anything loads a DLL: never one lying beside the program (a downloads folder).
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Before the first path is opened: a junction that a user without our rights made on the way
    // to a file is not followed, where Windows offers that. Where it does not, the run is the same.
    EnforceRedirectionTrust();
    return RunSetup(Narrow(GetCommandLineW()));
}
