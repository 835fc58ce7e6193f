// Whole folder trees as archive entries.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "dtpack/archive_writer.h"

namespace dtpack {

// One entry for every file under `dir`, stored as PREFIX\sub\folder\name with backslashes, in byte
// order of the stored paths so that the same tree always gives the same archive. Throws PackError
// when `dir` is no folder, the prefix is empty or a file name holds a backslash.
std::vector<PackEntry> CollectTree(const std::filesystem::path& dir, std::string_view prefix);

}  // namespace dtpack
