// The update archive's format, as the installer reads it: the little-endian int32 fields, the
// entry table, and the rules by which a data block is judged. One module for the installer (which
// checks both archives whole before the first write, and each block again as it extracts it) and
// for dtpack (whose check says what the installer would do, because it runs this same code).
//
// Layout: an int32 count (1 to 1024), then per entry an int32 that nothing reads, the stored path
// in Windows-1251 ended by a NUL, and the int32 offset of its data block; a block is an int32
// length followed by that many bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/byte_stream.h"

inline constexpr std::int32_t kMaxArchiveEntries = 1024;
// The longest path Windows knows, in characters; a stored path (one byte per character) longer
// than that names no file, and reading it further would only cost memory.
inline constexpr std::size_t kMaxStoredPathBytes = 32767;

// Every int32 of an archive: four bytes, the least significant first, read as signed.
std::int32_t DecodeInt32(const unsigned char (&bytes)[4]);

// One entry of an archive's table.
struct TFileItem {
    std::string Name;  // the stored path, decoded from Windows-1251 to UTF-8
    std::int32_t Offset = 0;
};

struct TArchiveTable {
    std::vector<TFileItem> Items;
    bool FormatError = false;  // the count is outside 1..1024, or a stored path is too long
    bool PathTooLong = false;  // a stored path runs past kMaxStoredPathBytes (FormatError too)
    bool Truncated = false;    // the table ended before its count: the complete entries are kept
    std::int32_t Count = 0;    // the count as stored (0 for an empty source)

    // The installer refuses the archive whole: a format error, an empty source, or a table cut
    // short of its count. Installing the entries that came would call a broken download complete.
    bool Refused() const { return FormatError || Truncated || Items.empty(); }
};

TArchiveTable ReadArchiveTable(IByteSource& source);

enum class TBlockProblem {
    None,
    OffsetNegative,
    OffsetBeyondEnd,   // the block would begin at or after the archive's end
    LengthUnreadable,  // the 4 bytes of the length are not all there
    LengthNegative,
    DataCutShort,  // the archive ends inside the data
};

struct TBlockCheck {
    TBlockProblem Problem = TBlockProblem::None;
    std::int32_t Length = 0;  // the data length, once it could be read
    bool LengthRead() const {
        return Problem == TBlockProblem::None || Problem == TBlockProblem::LengthNegative ||
               Problem == TBlockProblem::DataCutShort;
    }
};

// Reads the data length of the block at `offset` and tells whether the archive holds the whole
// block. An unknown size passes the extent: the copy of the data still catches a short block.
TBlockCheck CheckBlock(ISeekableByteSource& source, std::int32_t offset, std::optional<std::int64_t> archiveSize);

struct TArchiveCheck {
    TArchiveTable Table;
    // Every entry's block, in table order.
    std::vector<TBlockCheck> Blocks;
    // The first entry, in table order, whose block the extraction would fail to read.
    std::optional<std::size_t> BadEntry;
    TBlockProblem Problem = TBlockProblem::None;
};

// Reads the table and checks every entry's block, in table order. A table with a format error has
// no blocks checked; a table cut short has those of the entries it kept (dtpack lists them),
// although the installer refuses it whole (TArchiveTable::Refused).
TArchiveCheck ReadTableAndBlocks(ISeekableByteSource& source);
