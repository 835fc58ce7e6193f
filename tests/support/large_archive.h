// Archives too large to build in memory, written piece by piece: large entries all name one data
// block, so that the archive costs little to write while its extraction writes every entry in full.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/archive_bytes.h"

struct TLargeEntries {
    std::vector<std::string> Paths;  // stored paths
    std::size_t Size = 0;            // bytes of each
};

// An archive whose large entries come first, then the small ones. Throws when it cannot be written.
void WriteLargeArchive(const std::string& path, const TLargeEntries& large, const TEntries& small = {});
// The byte at `position` of every large entry's contents.
char LargeByte(std::size_t position);
