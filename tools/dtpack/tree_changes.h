// What changed in a tree since an earlier release of it, for an update that ships only that.
#pragma once

#include <string>
#include <vector>

#include "dtpack/tree_entries.h"

namespace dtpack {

struct TreeChanges {
    std::vector<TreeFile> Changed;  // missing from the earlier tree or differing from it byte for byte
    std::vector<std::string> Gone;  // relative paths of the earlier tree that the new one no longer has
};

// Both lists as WalkTree gives them, in byte order of their relative paths.
TreeChanges ChangesSince(const std::vector<TreeFile>& before, const std::vector<TreeFile>& now);

}  // namespace dtpack
