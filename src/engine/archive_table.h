// The entry table of an update archive, read from any source of bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::int32_t kMaxArchiveEntries = 1024;
// The longest path Windows knows, in characters; a stored path (one byte per character) longer
// than that names no file, and reading it further would only cost memory.
inline constexpr std::size_t kMaxStoredPathBytes = 32767;

// One entry of an archive's table.
struct TFileItem {
    std::string Name;  // the stored path, decoded from Windows-1251 to UTF-8
    std::int32_t Offset = 0;
};

// Where the table is read from. Read returns the bytes delivered: fewer than asked at the end of
// the source, 0 at its end or on a failure.
class IByteSource {
public:
    virtual ~IByteSource() = default;
    virtual std::size_t Read(void* buffer, std::size_t size) = 0;
};

struct TArchiveTable {
    std::vector<TFileItem> Items;
    bool FormatError = false;  // the count is outside 1..1024, or a stored path is too long
    bool PathTooLong = false;  // a stored path runs past kMaxStoredPathBytes (FormatError too)
    bool Truncated = false;    // the table ended before its count: the complete entries are kept
    std::int32_t Count = 0;    // the count as stored (0 for an empty source)
};

TArchiveTable ReadArchiveTable(IByteSource& source);
