#include "global/folders_win.h"

#include <windows.h>

#include "global/error_mode_win.h"
#include "global/handles_win.h"
#include "global/long_path_win.h"
#include "global/system_folder_win.h"
#include "global/test_hooks_win.h"
#include "global/path_text.h"
#include "global/wide_win.h"

namespace test_hooks {
std::function<void()> WhileErrorModeQuiet;
}

namespace {

bool FolderTest(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Only the first entry a search finds counts: a wildcard whose first match is a folder is no file.
bool FileTest(const std::string& path) {
    if (path.empty()) return false;
    WIN32_FIND_DATAW data;
    const FindHandle search(FindFirstFileW(WidePath(path).c_str(), &data));
    return search && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A drive without a medium makes the test fail instead of showing the system's box.
template <typename Test>
bool Quietly(Test test) {
    const QuietErrorMode quiet;
    if (test_hooks::WhileErrorModeQuiet) test_hooks::WhileErrorModeQuiet();
    return test();
}

// Where the creatable part of an extended-length path begins: after "\\?\X:\" or after
// "\\?\UNC\server\share\"; those parts name places that cannot be created. A path of another
// form is created only whole.
std::size_t RootLength(const std::wstring& path) {
    constexpr std::wstring_view kUnc = L"\\\\?\\UNC\\";
    if (path.starts_with(kUnc)) {
        const auto server = path.find(L'\\', kUnc.size());
        const auto share = server == std::wstring::npos ? server : path.find(L'\\', server + 1);
        return share == std::wstring::npos ? path.size() : share + 1;
    }
    if (path.starts_with(L"\\\\?\\") && path.size() >= 7 && path[5] == L':' && path[6] == L'\\') return 7;
    return path.size();
}

}  // namespace

std::int32_t GetFileSizeByName(const std::string& name) {
    // FindFirstFileW filters nothing, so folders and volume labels count like files.
    WIN32_FIND_DATAW data;
    const FindHandle search(FindFirstFileW(WidePath(name).c_str(), &data));
    if (!search) return 0;
    // The low half of a size of 2 GiB or more wraps around, as a signed 32-bit size must.
    return static_cast<std::int32_t>(data.nFileSizeLow);
}

bool DirExistsQuiet(const std::string& path) {
    return Quietly([&] { return FolderTest(path); });
}

bool FileExistsQuiet(const std::string& path) {
    return Quietly([&] { return FileTest(path); });
}

bool FileExistsPlain(const std::string& path) { return FileTest(path); }

std::string GetWindowsDir() { return SystemFolder(GetWindowsDirectoryW); }

// On 32-bit Windows there is no WOW64 folder and the call fails; the system folder is the one.
std::string GetSystemDir() { return SystemFolder(GetSystemWow64DirectoryW, GetSystemDirectoryW); }

void ForceDirectories(const std::string& path) noexcept {
    try {
        const std::string stripped = StripTrailingBackslashes(path);
        if (stripped.empty()) return;
        const std::wstring folder = WidePath(stripped);
        const std::size_t root = RootLength(folder);
        // Top down: an existing level fails harmlessly and the next one is still attempted.
        for (auto at = folder.find(L'\\', root); at != std::wstring::npos; at = folder.find(L'\\', at + 1)) {
            CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
        }
        CreateDirectoryW(folder.c_str(), nullptr);
    } catch (...) {
        // Whether the folder is there is decided by an existence test afterwards.
    }
}

bool ForceDirectoriesQuiet(const std::string& path) {
    if (DirExistsQuiet(path)) return true;
    ForceDirectories(path);
    return DirExistsQuiet(path);
}
