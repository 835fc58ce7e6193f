#include "app/discovery_win.h"

#include <windows.h>

#include <array>
#include <exception>

#include "app/installed_program.h"
#include "engine/bundle_slot_win.h"
#include "global/folders_win.h"
#include "global/handles_win.h"
#include "global/message_box_win.h"
#include "global/module_path_win.h"
#include "global/registry_win.h"
#include "global/path_text.h"
#include "global/ui_texts.h"
#include "global/wide_win.h"
#include "global/win_error_win.h"

namespace {

// Fixed texts on drive C: they deliberately do not follow the system drive or the system's
// program-files folders.
constexpr std::string_view kDefaultFolder = "C:\\Program Files\\Korlund";

struct TProbe {
    std::string_view File;    // tested for existence
    std::string_view Folder;  // proposed when it exists
};

// Tested in this order; the last one found wins.
constexpr std::array<TProbe, 5> kProbes{{
    {"C:\\Program Files (x86)\\Korlund\\VelmoraMap\\velmoramap.exe", "C:\\Program Files (x86)\\Korlund"},
    {"C:\\Program Files\\Velmora\\VelmoraMap\\velmoramap.exe", "C:\\Program Files\\Velmora"},
    {"C:\\Program Files (x86)\\Velmora\\VelmoraMap\\velmoramap.exe", "C:\\Program Files (x86)\\Velmora"},
    {"C:\\Velmora\\VelmoraMap\\velmoramap.exe", "C:\\Velmora"},
    {"C:\\Korlund\\VelmoraMap\\velmoramap.exe", "C:\\Korlund"},
}};

// Under HKEY_LOCAL_MACHINE, 32-bit view; the leading backslash means "from the root".
constexpr std::string_view kUninstallKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// Byte-exact: velmoramap or MyVelmoraMap are other programs' entries.
constexpr std::string_view kEntryPrefix = "VelmoraMap";
constexpr std::string_view kLocationValue = "InstallLocation";
// The entry names the program's own subfolder; the proposal is the installation folder above it.
constexpr std::string_view kProgramSubfolder = "\\VelmoraMap";

// Applies the first uninstall entry whose name begins with the prefix to `result.InstallPath`,
// which holds the proposal of the default and the probes. Only the reading of "InstallLocation"
// can fail visibly; then the proposal stands and the message goes to `result.Error`.
void ApplyUninstallEntries(TDiscovery& result) {
    RegKey uninstall;
    if (!OpenRegistryKey(HKEY_LOCAL_MACHINE, std::string(kUninstallKey), uninstall)) return;
    for (const std::string& name : ReadSubkeyNames(uninstall.Get())) {
        if (!name.starts_with(kEntryPrefix)) continue;
        // Only the first matching entry counts, even when it cannot be opened.
        RegKey entry;
        const std::string entryKey = std::string(kUninstallKey) + "\\" + StripTrailingBackslashes(name);
        if (!OpenRegistryKey(HKEY_LOCAL_MACHINE, entryKey, entry)) return;
        std::string location;
        try {
            location = ReadRegistryText(entry.Get(), std::string(kLocationValue));
        } catch (const std::exception& error) {
            result.Error = error.what();
            return;
        }
        result.InstallPath = ReplaceAll(location, kProgramSubfolder, "");
        result.NamedByUninstallEntry = true;
        return;
    }
}

}  // namespace

std::string ModuleFolder(std::string_view modulePath) {
    return StripTrailingBackslashes(SplitFilePath(modulePath).Folder);
}

TDiscovery DiscoverInstallation() {
    TDiscovery result;
    const std::string program = ModuleFileName();
    result.SourceDir = ModuleFolder(program);
    if (ProgramCarriesUpdate()) {
        result.BundlePath = program;
        result.BundleDescriptor = ProgramDescriptor();
    }

    result.InstallPath = kDefaultFolder;
    if (FileExistsPlain(std::string(kDefaultFolder) + std::string(kInstalledProgramFile)))
        result.ProgramFolders.emplace_back(kDefaultFolder);
    for (const TProbe& probe : kProbes) {
        if (!FileExistsPlain(std::string(probe.File))) continue;
        result.InstallPath = probe.Folder;
        result.ProgramFolders.emplace_back(probe.Folder);
    }
    ApplyUninstallEntries(result);
    return result;
}

std::optional<std::string> FolderToGuess(const TDiscovery& found) {
    if (!found.NamedByUninstallEntry && found.ProgramFolders.size() > 1) return std::nullopt;
    return found.InstallPath;
}

void ShowDiscoveryError(const std::string& message) {
    ShowMessageBox(nullptr, Widen(message), Widen(texts::kAppTitle), MB_ICONERROR | MB_OK | MB_TASKMODAL);
}
