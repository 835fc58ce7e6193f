// Test helper: waits the given milliseconds, writes its current folder into the file named by the
// third argument (when given), and exits with the given status.
//   wait_and_exit.exe MILLISECONDS STATUS [FOLDER_FILE]
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <fstream>
#include <string>

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 3) return 100;
    Sleep(static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10)));
    if (argc > 3) {
        wchar_t folder[MAX_PATH];
        const DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
        std::wofstream(argv[3]) << std::wstring(folder, length);
    }
    return static_cast<int>(std::wcstoul(argv[2], nullptr, 10));
}
