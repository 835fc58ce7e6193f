// Temporary files that a killed run left beside the targets this extraction writes. Each folder is
// searched once, before the first file of the extraction is written there, so that a folder of
// many entries costs one search, not one per entry; a left-over file is removed only once its own
// target has been written whole (it may be the only copy of that target's old bytes until then).
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

class TLeftovers {
public:
    // Searches `folder` for temporary files of ours, the first time it is named.
    void ScanOnce(const std::string& folder);
    // The target `name` in `folder` has been written: removes the files left for exactly it.
    void RemoveFor(const std::string& folder, const std::string& name);

private:
    std::unordered_map<std::string, std::vector<std::string>> found_;  // folder -> names found there
};
