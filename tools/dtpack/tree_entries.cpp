#include "dtpack/tree_entries.h"

#include <algorithm>
#include <system_error>

#include "dtpack/pack_error.h"
#include "dtpack/utf8_path.h"
#include "global/text.h"

namespace dtpack {

namespace fs = std::filesystem;

std::vector<PackEntry> CollectTree(const fs::path& dir, std::string_view prefix) {
    const std::string folder = StripTrailingBackslashes(prefix);
    if (folder.empty()) throw PackError("--prefix of " + Quoted(dir) + " names no folder");
    std::error_code error;
    if (!fs::is_directory(dir, error)) throw PackError(Quoted(dir) + " is not a folder");

    std::vector<PackEntry> entries;
    try {
        for (const fs::directory_entry& item : fs::recursive_directory_iterator(dir)) {
            if (!item.is_regular_file()) continue;  // folders come with their files; the format has no empty ones
            std::string stored = folder;
            for (const fs::path& part : item.path().lexically_relative(dir)) {
                const std::string name = Utf8FromPath(part);
                // A backslash in a name would become a folder boundary on Windows.
                if (name.find('\\') != std::string::npos)
                    throw PackError(Quoted(item.path()) + " has a backslash in its name");
                stored += '\\';
                stored += name;
            }
            entries.push_back(PackEntry{std::move(stored), item.path()});
        }
    } catch (const fs::filesystem_error& e) {
        throw PackError("cannot read the folder " + Quoted(dir) + ": " + e.code().message());
    }
    std::sort(entries.begin(), entries.end(),
              [](const PackEntry& a, const PackEntry& b) { return a.StoredPath < b.StoredPath; });
    return entries;
}

}  // namespace dtpack
