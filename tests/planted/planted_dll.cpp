// A DLL that an attacker plants beside setup.exe under the name of a DLL the program imports or
// loads. It exports nothing: all it does, once loaded, is leave a mark beside itself
// ("<its own path>.loaded"), which the tests look for.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t path[32768];
    const DWORD length = GetModuleFileNameW(self, path, 32768 - 8);
    if (length == 0 || length >= 32768 - 8) return TRUE;
    lstrcatW(path, L".loaded");
    const HANDLE mark = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (mark != INVALID_HANDLE_VALUE) CloseHandle(mark);
    return TRUE;
}
