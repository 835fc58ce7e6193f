// Reads an archive as the installer would and says what it would refuse or stop at.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/archive_format.h"
#include "engine/archive_verdict.h"

namespace dtpack {

struct TInspection {
    std::uintmax_t Size = 0;
    TArchiveTable Table;
    // The data length of each table entry, where all 4 bytes of it lie inside the archive.
    std::vector<std::optional<std::int32_t>> Lengths;
    // One sentence each, in the order the installer meets them; empty when the archive is sound.
    std::vector<std::string> Problems;
    // Where the installer stops before its first write, and the message it shows there.
    TArchiveVerdict Verdict;
};

// Throws PackError when the archive cannot be opened.
TInspection InspectArchive(const std::filesystem::path& archive);

}  // namespace dtpack
