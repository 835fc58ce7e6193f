// Writes an update archive: the count, the entry table, then the data blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dtpack/platform.h"
#include "dtpack/progress.h"

namespace dtpack {

struct PackEntry {
    std::string StoredPath;  // UTF-8, backslashes; encoded to Windows-1251 in the archive
    std::filesystem::path Source;
    // For a file found by walking a tree: the file it was then, which it must still be when read.
    std::optional<TFileIdentity> Identity;
};

struct PackSummary {
    std::size_t Entries = 0;
    std::size_t Blocks = 0;  // fewer than the entries when identical contents were stored once
    std::uint64_t Bytes = 0;
};

// Writes the archive under a temporary name beside `out` and renames it into place when complete;
// throws PackError, leaving `out` as it was, for anything the installer would not read or any
// failure to read or write.
PackSummary CreateArchive(const std::filesystem::path& out, const std::vector<PackEntry>& entries,
                          const ProgressOutput& progress = {});

}  // namespace dtpack
