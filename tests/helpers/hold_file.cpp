// Holds a file open the way another program would, until released.
//   hold_file <path> <none|r|rw|image> <ready event> <release event> <timeout ms>
// Opens the file for reading and writing with no sharing (none), with read sharing only (r), or
// with read and write sharing (rw), or loads it as a DLL with LoadLibrary (image: mapped as the
// image of a DLL a program uses), sets the ready event, and keeps it until the release event is
// set or the timeout ends. Exit status: 0 released, 1 bad arguments or the file could not be
// opened or loaded, 2 timed out.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

#include "global/handles_win.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 6) return 1;
    const std::wstring share = argv[2];
    if (share != L"none" && share != L"r" && share != L"rw" && share != L"image") return 1;
    const DWORD shareMode = share == L"rw" ? FILE_SHARE_READ | FILE_SHARE_WRITE : share == L"r" ? FILE_SHARE_READ : 0;

    UniqueHandle file;
    HMODULE library = nullptr;
    if (share == L"image") library = LoadLibraryW(argv[1]);
    else file.Reset(CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, shareMode, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    UniqueHandle ready(OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]));
    UniqueHandle release(OpenEventW(SYNCHRONIZE, FALSE, argv[4]));
    const DWORD timeout = static_cast<DWORD>(std::wcstoul(argv[5], nullptr, 10));
    LocalFree(argv);
    if ((!file && !library) || !ready || !release) return 1;

    SetEvent(ready.Get());
    const int status = WaitForSingleObject(release.Get(), timeout) == WAIT_OBJECT_0 ? 0 : 2;
    if (library) FreeLibrary(library);
    return status;
}
