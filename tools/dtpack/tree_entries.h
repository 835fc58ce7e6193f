// Whole folder trees as archive entries.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "dtpack/archive_writer.h"
#include "dtpack/platform.h"

namespace dtpack {

struct TreeOptions {
    // Follow symbolic links (and junctions) whose target lies inside the tree; a link that leads out
    // of the tree, nowhere, or back into a folder that holds it is refused even then.
    bool FollowLinks = false;
};

struct TreeFile {
    std::string Relative;  // UTF-8, sub\folder\name with backslashes
    std::filesystem::path Source;
    TFileIdentity Identity;  // the regular file the walk found there
};

// Every regular file under `dir`, in byte order of the relative paths, so that the same tree always
// gives the same archive. Throws PackError, naming the file, for anything that is neither a regular
// file nor a folder (a link unless the options say to follow it, a device, a pipe, a socket), for a
// name with a backslash, and when `dir` is no folder. `emptyFolders`, when given, gets the folders
// that hold nothing at all: an archive carries files only, so the installation never gets them.
std::vector<TreeFile> WalkTree(const std::filesystem::path& dir, const TreeOptions& options,
                               std::vector<std::filesystem::path>* emptyFolders = nullptr);

// The files as entries stored under PREFIX\sub\folder\name; the prefix names a folder (trailing
// backslashes are dropped).
std::vector<PackEntry> TreeEntries(const std::vector<TreeFile>& files, std::string_view prefix);

}  // namespace dtpack
