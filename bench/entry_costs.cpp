// What one entry costs apart from its bytes: times each per-entry step of an extraction, repeated
// many times, so that a slow extraction of many small files can be explained.
//   entry_costs <scratch folder> [repeats = 1024]
// The scratch folder is created and left empty. Prints one line per step: step=<name>
// us_per_call=<microseconds>.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench_common_win.h"
#include "engine/temp_file_win.h"
#include "global/folders_win.h"
#include "global/handles_win.h"
#include "global/shell_folders_win.h"

namespace {

void Step(const char* name, int repeats, const std::function<void(int)>& body) {
    const bench::Stopwatch clock;
    for (int i = 0; i < repeats; ++i) body(i);
    std::printf("step=%s us_per_call=%.1f\n", name, 1000.0 * clock.ElapsedMs() / repeats);
}

std::wstring Numbered(const std::string& folder, const char* stem, int i) {
    return Widen(folder + "\\" + stem + std::to_string(i) + ".bin");
}

void CreateEmpty(const std::wstring& path) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

int main() {
    const std::vector<std::string> args = bench::Arguments();
    if (args.empty()) {
        std::fprintf(stderr, "usage: entry_costs <scratch folder> [repeats]\n");
        return 2;
    }
    const std::string folder = args[0];
    const int repeats = args.size() > 1 ? std::atoi(args[1].c_str()) : 1024;
    CreateDirectoryW(Widen(folder).c_str(), nullptr);
    std::vector<char> block(64 * 1024, 'x');

    Step("ExpandPathMacros", repeats, [&folder](int) { (void)ExpandPathMacros("%InstallDir%\\Data", folder); });
    Step("  GetWindowsDir", repeats, [](int) { (void)GetWindowsDir(); });
    Step("  GetSystemDir", repeats, [](int) { (void)GetSystemDir(); });
    Step("  GetShellFolder(Fonts)", repeats, [](int) { (void)GetShellFolder("Fonts"); });
    Step("    RegOpenKeyExW+RegCloseKey", repeats, [](int) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                          0, KEY_READ | KEY_WOW64_32KEY, &key) == ERROR_SUCCESS)
            RegCloseKey(key);
    });
    Step("ForceDirectories+DirExistsQuiet", repeats, [&](int) {
        ForceDirectories(folder);
        (void)DirExistsQuiet(folder);
    });
    Step("FileExistsQuiet(missing)", repeats, [&](int i) { (void)FileExistsQuiet(folder + "\\none" + std::to_string(i)); });
    Step("CreateFile+close (plain target)", repeats, [&](int i) { CreateEmpty(Numbered(folder, "plain", i)); });
    Step("CreateFile+64KiB write+close", repeats, [&](int i) {
        UniqueHandle file(CreateFileW(Numbered(folder, "data", i).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD put = 0;
        WriteFile(file.Get(), block.data(), static_cast<DWORD>(block.size()), &put, nullptr);
    });
    Step("  CreateFile CREATE_NEW hidden+close", repeats, [&](int i) {
        UniqueHandle file(CreateFileW(Numbered(folder, "hidden", i).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr));
    });
    Step("  SetFileAttributesW", repeats,
         [&](int i) { SetFileAttributesW(Numbered(folder, "hidden", i).c_str(), FILE_ATTRIBUTE_NORMAL); });
    Step("  MoveFileExW onto a missing name", repeats, [&](int i) {
        MoveFileExW(Numbered(folder, "hidden", i).c_str(), Numbered(folder, "moved", i).c_str(), MOVEFILE_REPLACE_EXISTING);
    });
    Step("  MoveFileExW onto an existing file", repeats, [&](int i) {
        MoveFileExW(Numbered(folder, "moved", i).c_str(), Numbered(folder, "plain", i).c_str(), MOVEFILE_REPLACE_EXISTING);
    });
    Step("TTempFile create+ReplaceTarget (new target)", repeats, [&](int i) {
        auto temp = TTempFile::CreateBeside(folder, "temp" + std::to_string(i) + ".bin");
        if (temp) temp->ReplaceTarget(Numbered(folder, "temp", i));
    });
    Step("TTempFile create+ReplaceTarget (existing target)", repeats, [&](int i) {
        auto temp = TTempFile::CreateBeside(folder, "temp" + std::to_string(i) + ".bin");
        if (temp) temp->ReplaceTarget(Numbered(folder, "temp", i));
    });
    Step("PeekMessage (empty queue)", repeats, [](int) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    });

    for (const char* stem : {"plain", "data", "temp"})
        for (int i = 0; i < repeats; ++i) DeleteFileW(Numbered(folder, stem, i).c_str());
    RemoveDirectoryW(Widen(folder).c_str());
    return 0;
}
