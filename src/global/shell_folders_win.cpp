#include "global/shell_folders_win.h"

#include <windows.h>

#include <string_view>
#include <vector>

#include "global/application_win.h"
#include "global/folders_win.h"
#include "global/registry_watch_win.h"
#include "global/registry_win.h"
#include "global/path_text.h"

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

}  // namespace

std::string GetShellFolder(const std::string& name) { return ReadShellFolder(name, nullptr); }

std::string GetShellFolder(const std::string& name, std::vector<TRegistryWatch>& watches) {
    return ReadShellFolder(name, &watches);
}

std::string ExpandPathMacros(const std::string& path, const std::string& installDir) {
    return ExpandPathMacros(path, installDir, Application.FontsFolder());
}

std::string ExpandPathMacros(const std::string& path, const std::string& installDir, TFontsFolder& fonts) {
    // Each step searches what the earlier ones inserted; every folder is asked for on every call
    // (the fonts folder is read anew whenever the registry reports a change), so a broken fonts
    // value fails every expansion, not only those that name it.
    std::string result = ReplaceAll(path, "%InstallDir%", installDir);
    result = ReplaceAll(result, "%WinDir%", GetWindowsDir());
    result = ReplaceAll(result, "%Fonts%", fonts.Get());
    return ReplaceAll(result, "%System32%", GetSystemDir());
}

bool ExpansionMayChange(const std::string& path, const std::string& installDir) {
    return ReplaceAll(path, "%InstallDir%", installDir).find("%Fonts%") != std::string::npos;
}
