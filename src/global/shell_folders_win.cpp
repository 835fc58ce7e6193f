#include "global/shell_folders_win.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "global/folders_win.h"
#include "global/registry_watch_win.h"
#include "global/registry_win.h"
#include "global/text.h"

namespace {

constexpr std::string_view kShellFoldersKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// The machine-wide values carry this prefix before the folder's name.
constexpr std::string_view kCommonPrefix = "Common ";

// Where the shell folders lie when the registry names none. Fonts is not here: it follows the
// Windows folder.
struct TBuiltInFolder {
    std::string_view Name;
    std::string_view Path;
};
constexpr TBuiltInFolder kBuiltInFolders[] = {
    {"Programs", "C:\\Documents and Settings\\All Users\\Главное меню\\Программы"},
    {"Desktop", "C:\\Documents and Settings\\All Users\\Рабочий стол"},
    {"AppData", "C:\\Documents and Settings\\All Users\\Application Data"},
};

// Each key is watched before its value is read (when `watches` is given): a change after the read
// then always shows, and one before it is in what was read.
std::string ReadShellFolderValue(HKEY root, const std::string& valueName, std::vector<TRegistryWatch>* watches) {
    if (watches) watches->emplace_back().Arm(root, std::string(kShellFoldersKey));
    RegKey key;
    if (!OpenRegistryKey(root, std::string(kShellFoldersKey), key)) return {};
    return ReadRegistryText(key.Get(), valueName);
}

std::string BuiltInFolder(const std::string& name) {
    for (const auto& folder : kBuiltInFolders)
        if (name == folder.Name) return std::string(folder.Path);
    if (name == "Fonts") return GetWindowsDir() + "\\Fonts";
    return {};
}

std::string ReadShellFolder(const std::string& name, std::vector<TRegistryWatch>* watches) {
    std::string path = ReadShellFolderValue(HKEY_CURRENT_USER, name, watches);
    if (path.empty()) path = ReadShellFolderValue(HKEY_LOCAL_MACHINE, std::string(kCommonPrefix) + name, watches);
    if (path.empty()) path = BuiltInFolder(name);
    return path;
}

// The fonts folder of the last expansion, kept while the registry reports no change to the keys
// it was read from: asking whether anything changed costs one wait on an event, where reading
// opens two keys. A change of the value, its deletion, its creation where it was missing, or a
// value of the wrong type is reported before the next expansion, which then reads anew (and
// raises as it always did). A value that cannot be read is never kept.
class TWatchedFontsFolder {
public:
    const std::string& Get() {
        if (!kept_ || AnyChanged()) {
            kept_ = false;
            watches_.clear();
            path_ = ReadShellFolder("Fonts", &watches_);
            kept_ = std::all_of(watches_.begin(), watches_.end(), [](const TRegistryWatch& watch) { return watch.Armed(); });
        }
        return path_;
    }

private:
    // One wait for both keys; a failed wait counts as a change.
    bool AnyChanged() const {
        std::array<HANDLE, 2> events{};
        DWORD count = 0;
        for (const TRegistryWatch& watch : watches_) events.at(count++) = watch.Event();
        return WaitForMultipleObjects(count, events.data(), FALSE, 0) != WAIT_TIMEOUT;
    }

    std::vector<TRegistryWatch> watches_;  // the user's key, and the machine's when it was read
    std::string path_;
    bool kept_ = false;
};

}  // namespace

std::string GetShellFolder(const std::string& name) { return ReadShellFolder(name, nullptr); }

std::string ExpandPathMacros(const std::string& path, const std::string& installDir) {
    // Each step searches what the earlier ones inserted; every folder is asked for on every call
    // (the fonts folder is read anew whenever the registry reports a change), so a broken fonts
    // value fails every expansion, not only those that name it.
    static TWatchedFontsFolder fonts;
    std::string result = ReplaceAll(path, "%InstallDir%", installDir);
    result = ReplaceAll(result, "%WinDir%", GetWindowsDir());
    result = ReplaceAll(result, "%Fonts%", fonts.Get());
    return ReplaceAll(result, "%System32%", GetSystemDir());
}
