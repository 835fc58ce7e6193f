#include "engine/run_targets.h"

#include <algorithm>
#include <vector>

#include "global/windows_names.h"

namespace {

// The folder itself and every folder above it, as Windows compares them: each exists once the
// entry's folder has been made.
std::vector<std::string> FolderAndAbove(std::string_view folder) {
    const std::string folded = FoldCaseAsWindows(folder);
    std::vector<std::string> folders;
    for (std::size_t at = folded.find('\\'); at != std::string::npos; at = folded.find('\\', at + 1))
        if (at > 0) folders.push_back(folded.substr(0, at));
    if (!folded.empty()) folders.push_back(folded);
    return folders;
}

}  // namespace

std::optional<TTargetCollision> TRunTargets::Meet(std::string_view folder, std::string_view target, TEntryRef entry) {
    const std::vector<std::string> folders = FolderAndAbove(folder);
    const std::string file = FoldCaseAsWindows(target);
    // Top down, as the folders are made: the first file in the way is where the making stops.
    for (const std::string& above : folders)
        if (const auto found = files_.find(above); found != files_.end())
            return TTargetCollision{TTargetClash::FolderThroughFile, found->second};
    // A name that Windows resolves to the folder itself or one above it ("", ".", "..") names no
    // file: it cannot be written, whatever came before.
    const bool namesAFile = std::find(folders.begin(), folders.end(), file) == folders.end();
    if (const auto found = folders_.find(file); namesAFile && found != folders_.end())
        return TTargetCollision{TTargetClash::FileOverFolder, found->second};
    for (const std::string& above : folders) folders_.emplace(above, entry);
    if (namesAFile) files_.emplace(file, entry);
    return std::nullopt;
}
