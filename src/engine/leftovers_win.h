// Temporary files that a killed run left beside the targets this extraction writes. Each folder is
// listed once, through a handle, before the first file of the extraction is written there, so that
// a folder of many entries costs one listing, not one per entry; a left-over file is removed only
// once its own target has been written whole (it may be the only copy of that target's old bytes
// until then), opened relative to that handle without following a link, and deleted through its
// own handle.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "global/handles_win.h"

class TLeftovers {
public:
    // Lists `folder` for temporary files of ours, the first time its key (the folder as Windows
    // finds it) is named. Whether any were found there.
    bool ScanOnce(const std::string& folder, const std::string& key);
    // The target `name` in the folder of `key` has been written: removes the files left for exactly it.
    void RemoveFor(const std::string& key, const std::string& name);

private:
    struct TFound {
        UniqueHandle Folder;  // held only while something was found in it
        std::vector<std::wstring> Names;
    };
    std::unordered_map<std::string, TFound> found_;
};
