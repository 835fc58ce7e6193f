/*
 * Looks up each name in kUpdateArchives by scanning the folder and comparing case-folded names, so
 * a case-sensitive file system gives the same answer as Windows. Each hit keeps both the table's
 * name and the path really found, and SpeltOtherwise compares the two to word a note.
 */
#include "dtpack/update_folder.h"

#include <system_error>

#include "dtpack/pack_error.h"
#include "dtpack/utf8_path.h"
#include "engine/update_archives.h"
#include "global/windows_names.h"

namespace dtpack {

namespace fs = std::filesystem;

std::optional<fs::path> FindAsWindows(const fs::path& dir, std::string_view name) {
    std::error_code error;
    const std::string folded = FoldCaseAsWindows(name);
    std::vector<fs::path> found;
    // A failed open or step also ends this loop, so the error must be checked before the matches
    // are counted, or an unreadable folder would pass for one without the file.
    for (fs::directory_iterator item(dir, error), end; !error && item != end; item.increment(error))
        if (FoldCaseAsWindows(Utf8FromPath(item->path().filename())) == folded) found.push_back(item->path());
    if (error) throw PackError("cannot read the folder " + Quoted(dir) + ": " + error.message());
    if (found.size() > 1)
        throw PackError(Quoted(found[0]) + " and " + Quoted(found[1]) + " differ only in letter case: Windows holds " +
                        "one file of that name, and which of them would reach users is not told; keep one");
    if (found.empty()) return std::nullopt;
    return found.front();
}

std::vector<FolderFile> ArchivesInFolder(const fs::path& dir) {
    std::error_code error;
    if (!fs::is_directory(dir, error)) throw PackError(Quoted(dir) + " is not a folder");
    std::vector<FolderFile> archives;
    for (const TUpdateArchive& archive : kUpdateArchives)
        if (const auto file = FindAsWindows(dir, archive.FileName)) archives.push_back({std::string(archive.FileName), *file});
    if (archives.empty()) throw PackError(Quoted(dir) + " holds neither UpdatesMap.dt nor UpdatesWork.dt");
    return archives;
}

std::string SpeltOtherwise(const FolderFile& file) {
    const std::string found = Utf8FromPath(file.File.filename());
    // Compared byte for byte: a file updatesmap.dt found for UpdatesMap.dt gets the note, an exact
    // match gets nothing.
    if (found == file.Name) return {};
    return " (the file " + Quoted(file.File) + ", as Windows finds it)";
}

}  // namespace dtpack
