/*
 * Compares two trees by walking both sorted lists side by side, in one pass.
 */
#include "dtpack/tree_changes.h"

#include "dtpack/file_contents.h"

namespace dtpack {

namespace {

bool Same(const TreeFile& a, const TreeFile& b) {
    const SourceFile fileA{a.Source, a.Identity}, fileB{b.Source, b.Identity};
    // The contents are compared only when the two measures agree.
    return MeasureFile(fileA) == MeasureFile(fileB) && SameContents(fileA, fileB);
}

}  // namespace

TreeChanges ChangesSince(const std::vector<TreeFile>& before, const std::vector<TreeFile>& now) {
    TreeChanges changes;
    auto old = before.begin();
    for (const TreeFile& file : now) {
        // Old paths that sort before the current one have no partner left. With a, b, d before and
        // b, c now: a is gone, b is compared, c is new, and d falls to the loop at the end.
        // Unsorted lists would break this.
        for (; old != before.end() && old->Relative < file.Relative; ++old) changes.Gone.push_back(old->Relative);
        const bool kept = old != before.end() && old->Relative == file.Relative;
        if (!kept || !Same(*old, file)) changes.Changed.push_back(file);
        if (kept) ++old;
    }
    for (; old != before.end(); ++old) changes.Gone.push_back(old->Relative);
    return changes;
}

}  // namespace dtpack
