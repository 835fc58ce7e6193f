// What a run makes of one archive before it writes anything: the message the extraction would
// stop with, judged entry by entry in table order as the extraction meets them (the target path,
// then the data block). The installer and `dtpack check` both call it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "engine/archive_format.h"

struct TArchiveVerdict {
    std::string Message;               // empty when the extraction would write every entry
    std::optional<std::size_t> Entry;  // the entry it stops at, from 0; none for a refused table
};

// Turns the folder part of a stored path into the folder the extraction writes to (the macros
// expanded as for this archive), creating nothing.
using TExpandFolder = std::function<std::string(const std::string& storedFolder)>;

// A refused table (a count out of range, an empty archive, a table cut short of its count) is a
// format error. Otherwise the first entry whose folder part is empty or names a folder Windows can
// never create, whose file name Windows can never create, or whose block the archive does not hold
// whole, with the message the extraction gives for it.
TArchiveVerdict JudgeArchive(const TArchiveCheck& check, const std::string& archivePath,
                             const TExpandFolder& expandFolder);
