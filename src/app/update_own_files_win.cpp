#include "app/update_own_files_win.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "app/discovery_win.h"
#include "engine/seal_list.h"
#include "engine/update_archives.h"
#include "global/handles_win.h"
#include "global/long_path.h"
#include "global/long_path_win.h"
#include "global/path_text.h"
#include "global/wide_win.h"

namespace {

struct TFileIdentity {
    DWORD Volume;
    std::uint64_t Index;
    bool operator==(const TFileIdentity&) const = default;
};

// Asks for no access at all: a file another program holds without sharing still answers.
std::optional<TFileIdentity> IdentityOf(const std::wstring& widePath) {
    const UniqueHandle file(CreateFileW(widePath.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !GetFileInformationByHandle(file.Get(), &info)) return std::nullopt;
    return TFileIdentity{info.dwVolumeSerialNumber,
                         (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// A folder's path that names the folder: a drive's root keeps its backslash ("C:" alone is the
// current folder of the drive, "\\?\C:" the volume).
std::wstring FolderPath(const std::string& folder) {
    return WidePath(folder.ends_with(':') ? folder + "\\" : folder);
}

bool SameNameIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

}  // namespace

bool IsUpdateOwnFile(const std::string& path, const std::string& programPath) {
    const std::string folder = ModuleFolder(programPath);
    std::vector<std::string> names{SplitFilePath(programPath).Name, std::string(kSealListName),
                                   std::string(kSealSignatureName)};
    for (const TUpdateArchive& archive : kUpdateArchives) names.emplace_back(archive.FileName);

    // The normalised path: "." and "..", runs of separators and a last name's trailing dots and
    // blanks are gone, as Windows would make them go.
    const TSplitPath wanted = SplitFilePath(Narrow(WidePath(path)));
    const std::optional<TFileIdentity> wantedFolder = IdentityOf(FolderPath(wanted.Folder));
    if (wantedFolder && wantedFolder == IdentityOf(FolderPath(folder)))
        for (const std::string& name : names)
            if (SameNameIgnoringCase(Widen(wanted.Name), Widen(name))) return true;

    const std::optional<TFileIdentity> file = IdentityOf(WidePath(path));
    if (!file) return false;
    for (const std::string& name : names)
        if (IdentityOf(WidePath(folder + "\\" + name)) == file) return true;
    return false;
}
