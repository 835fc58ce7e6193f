// What a run makes of one archive before it writes anything: the message the extraction would
// stop with, judged entry by entry in table order as the extraction meets them (its folder,
// against the entries before it in the run, then its data block, then its file). The installer
// and `dtpack check` both call it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "engine/archive_format.h"
#include "engine/run_targets.h"

struct TArchiveVerdict {
    std::string Message;               // empty when the extraction would write every entry
    std::optional<std::size_t> Entry;  // the entry it stops at, from 0; none for a refused table
    // Where the entry stops at a file or folder an earlier entry of the run leaves in its way.
    std::optional<TTargetCollision> Collision;
};

// Turns the folder part of a stored path into the folder the extraction writes to (the macros
// expanded as for this archive), creating nothing.
using TExpandFolder = std::function<std::string(const std::string& storedFolder)>;

// The run an archive is judged in: the targets of the entries met before it, its place among the
// run's archives, and how a path as the extraction builds it (the folder expanded) becomes the
// path the file calls get; an empty resolution leaves the entry out of the collision judgement.
struct TRunPlace {
    TRunTargets& Targets;
    std::size_t Archive = 0;
    std::function<std::string(const std::string& path)> Resolve;
    // Told of each entry judged, in table order: its folder expanded, and the folder and the target
    // as Resolve made them. May be empty.
    std::function<void(std::size_t entry, const std::string& folder, const std::string& resolvedFolder,
                       const std::string& resolvedTarget)>
        Met = {};
};

// A refused table (a count out of range, an empty archive, a table cut short of its count) is a
// format error. Otherwise the first entry whose folder part is empty or names a folder Windows can
// never create or that runs through an earlier entry's file, whose file name Windows can never
// create or is an earlier entry's folder, or whose block the archive does not hold whole, with the
// message the extraction gives for it. Each entry judged is met in `run`'s targets.
TArchiveVerdict JudgeArchiveEntries(const TArchiveCheck& check, const std::string& archivePath,
                             const TExpandFolder& expandFolder, TRunPlace& run);
