#include "global/folders_win.h"

#include <windows.h>

#include "global/error_mode_win.h"
#include "global/handles_win.h"
#include "global/system_folder_win.h"
#include "global/test_hooks_win.h"
#include "global/text.h"
#include "global/wide_win.h"

namespace test_hooks {
std::function<void()> WhileErrorModeQuiet;
}

namespace {

bool FolderTest(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Only the first entry a search finds counts: a wildcard whose first match is a folder is no file.
bool FileTest(const std::string& path) {
    if (path.empty()) return false;
    WIN32_FIND_DATAW data;
    const FindHandle search(FindFirstFileW(Widen(path).c_str(), &data));
    return search && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A drive without a medium makes the test fail instead of showing the system's box.
template <typename Test>
bool Quietly(Test test) {
    const QuietErrorMode quiet;
    if (test_hooks::WhileErrorModeQuiet) test_hooks::WhileErrorModeQuiet();
    return test();
}

// Where a path's creatable part begins: after "X:" or "X:\", after "\\server\share\", or after a
// leading "\"; those parts name places that cannot be created.
std::size_t RootLength(const std::string& path) {
    if (path.size() >= 2 && path[1] == ':') return path.size() > 2 && path[2] == '\\' ? 3 : 2;
    if (path.rfind("\\\\", 0) == 0) {
        const auto server = path.find('\\', 2);
        if (server == std::string::npos) return path.size();
        const auto share = path.find('\\', server + 1);
        return share == std::string::npos ? path.size() : share + 1;
    }
    return path.rfind('\\', 0) == 0 ? 1 : 0;
}

}  // namespace

std::int32_t GetFileSizeByName(const std::string& name) {
    // FindFirstFileW filters nothing, so folders and volume labels count like files.
    WIN32_FIND_DATAW data;
    const FindHandle search(FindFirstFileW(Widen(name).c_str(), &data));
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
        const std::string folder = StripTrailingBackslashes(path);
        const std::size_t root = RootLength(folder);
        if (folder.size() <= root) return;
        // Top down: an existing level fails harmlessly and the next one is still attempted.
        for (auto at = folder.find('\\', root); at != std::string::npos; at = folder.find('\\', at + 1)) {
            if (at > root && folder[at - 1] != '\\') CreateDirectoryW(Widen(folder.substr(0, at)).c_str(), nullptr);
        }
        CreateDirectoryW(Widen(folder).c_str(), nullptr);
    } catch (...) {
        // Whether the folder is there is decided by an existence test afterwards.
    }
}

bool ForceDirectoriesQuiet(const std::string& path) {
    if (DirExistsQuiet(path)) return true;
    ForceDirectories(path);
    return DirExistsQuiet(path);
}
