// The rules by which an archive's data blocks are judged before anything is written, shared by
// the installer (which checks both archives whole before the first write, and each block again
// as it extracts it) and the archive tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/archive_table.h"

// An archive that can be read from any position.
class ISeekableByteSource : public IByteSource {
public:
    // From the start; a position beyond the end is accepted and reads nothing there. False for a
    // negative position or a failed seek.
    virtual bool Seek(std::int64_t position) = 0;
    // The size in bytes; nothing when it cannot be told.
    virtual std::optional<std::int64_t> Size() = 0;
};

enum class TBlockProblem {
    None,
    LengthUnreadable,  // the 4 bytes of the length are not all there (a negative offset included)
    LengthNegative,
    DataCutShort,  // the archive ends inside the data
};

struct TBlockCheck {
    TBlockProblem Problem = TBlockProblem::None;
    std::int32_t Length = 0;  // the data length, once it could be read
};

// Reads the data length of the block at `offset` and tells whether the archive holds the whole
// block. An unknown size passes the extent: the copy of the data still catches a short block.
TBlockCheck CheckBlock(ISeekableByteSource& source, std::int32_t offset, std::optional<std::int64_t> archiveSize);

struct TArchiveCheck {
    TArchiveTable Table;
    // The first entry, in table order, whose block the extraction would fail to read.
    std::optional<std::size_t> BadEntry;
    TBlockProblem Problem = TBlockProblem::None;
};

// Reads the table and checks every entry's block, in the order the extraction meets them. A
// refused table (FormatError) is the whole verdict; a table cut short is judged by the entries it
// kept, as the extraction does.
TArchiveCheck CheckArchive(ISeekableByteSource& source);
