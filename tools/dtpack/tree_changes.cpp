#include "dtpack/tree_changes.h"

#include <system_error>

#include "dtpack/file_contents.h"
#include "dtpack/pack_error.h"
#include "dtpack/utf8_path.h"

namespace dtpack {

namespace {

std::uintmax_t SizeOf(const std::filesystem::path& file) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) throw PackError("cannot read " + Quoted(file) + ": " + error.message());
    return size;
}

bool Same(const TreeFile& a, const TreeFile& b) {
    return SizeOf(a.Source) == SizeOf(b.Source) && SameContents(a.Source, b.Source);
}

}  // namespace

TreeChanges ChangesSince(const std::vector<TreeFile>& before, const std::vector<TreeFile>& now) {
    TreeChanges changes;
    auto old = before.begin();
    for (const TreeFile& file : now) {
        for (; old != before.end() && old->Relative < file.Relative; ++old) changes.Gone.push_back(old->Relative);
        const bool kept = old != before.end() && old->Relative == file.Relative;
        if (!kept || !Same(*old, file)) changes.Changed.push_back(file);
        if (kept) ++old;
    }
    for (; old != before.end(); ++old) changes.Gone.push_back(old->Relative);
    return changes;
}

}  // namespace dtpack
