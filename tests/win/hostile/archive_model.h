// What an archive's own bytes say, read apart from the engine, so that the engine's outcome on a
// damaged archive can be judged against them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TModelEntry {
    std::string StoredPath;  // decoded from Windows-1251 to UTF-8
    std::int32_t Offset = 0;
};

struct TModelArchive {
    // Refused: a file of 0 bytes, a count cut short or outside 1 to 1024, a table cut short.
    enum class TCount { Refused, Accepted };
    TCount Count = TCount::Refused;
    std::vector<TModelEntry> Entries;  // the complete entries of the table, in its order
};

TModelArchive ReadModel(const std::string& bytes);

// The data of the block at `offset`: nothing unless its length field and all the bytes it claims
// lie within the archive.
std::optional<std::string> BlockData(const std::string& bytes, std::int32_t offset);
