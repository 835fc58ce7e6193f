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
    // False when the installer stops in an earlier archive of the run and never judges this one.
    bool Reached = true;
};

// Where an archive's bytes lie: a whole file, or the range of a bundle that carries it.
struct ArchiveSource {
    std::filesystem::path File;
    std::string Shown;  // how messages name it: the file, or "<bundle>\UpdatesMap.dt"
    std::string Name;   // its file name: "UpdatesMap.dt"
    std::uintmax_t Begin = 0;
    std::optional<std::uintmax_t> Size;  // nothing: to the end of the file
};
ArchiveSource WholeFile(const std::filesystem::path& archive);

// Throws PackError when the archive cannot be opened.
TInspection InspectArchive(const ArchiveSource& archive);

// The archives of one run, in the order the installer takes them ("UpdatesMap.dt", then
// "UpdatesWork.dt"), judged together as the run will: an entry meets the files and folders the
// entries before it, in its archive and the one before, leave behind. Throws PackError when an
// archive cannot be opened.
std::vector<TInspection> InspectRun(const std::vector<ArchiveSource>& archives);

}  // namespace dtpack
