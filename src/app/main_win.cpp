#include <windows.h>

#include "app/setup_program_win.h"
#include "global/wide_win.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Before anything loads a DLL: never one lying beside the program (a downloads folder).
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    return RunSetup(Narrow(GetCommandLineW()));
}
