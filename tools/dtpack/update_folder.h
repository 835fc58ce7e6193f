// The files of an update in a release folder, found as the installer on Windows finds them: by
// name without regard to letter case. A name that differs from "UpdatesMap.dt" only in case is that
// archive there, so it is taken here too, never passed over.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dtpack {

struct FolderFile {
    std::string Name;  // as the installer names it: "UpdatesMap.dt"
    std::filesystem::path File;
};

// The file Windows opens as `name` in `dir`, or nothing when none is there. Throws PackError when
// two files there differ from it only in letter case (Windows can hold only one of them).
std::optional<std::filesystem::path> FindAsWindows(const std::filesystem::path& dir, std::string_view name);

// The update archives of `dir`, in the installer's order. Throws PackError when `dir` is no folder
// or holds neither archive.
std::vector<FolderFile> ArchivesInFolder(const std::filesystem::path& dir);

// ", as Windows finds it" with the file's name, where it is spelt otherwise than the installer's
// name; empty otherwise.
std::string SpeltOtherwise(const FolderFile& file);

}  // namespace dtpack
