#include "engine/archive_format.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "engine/little_endian.h"
#include "global/cp1251.h"

std::int32_t DecodeInt32(const unsigned char (&bytes)[4]) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(LittleEndian(std::span<const std::uint8_t>(bytes))));
}

namespace {

// A source may hand out fewer bytes than asked before its end; only 0 ends it.
bool ReadWhole(IByteSource& source, unsigned char* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const std::size_t got = source.Read(out + done, size - done);
        if (got == 0) return false;
        done += got;
    }
    return true;
}



// Reads ahead in blocks so that a path costs one virtual call per block, not one per byte. What it
// reads beyond the table does not matter: the extraction seeks to every data block.
class TableReader {
public:
    explicit TableReader(IByteSource& source) : source_(source) {}

    // The number of bytes delivered into `out`: fewer than `size` only where the source has ended.
    std::size_t ReadUpTo(char* out, std::size_t size) {
        std::size_t done = 0;
        while (done < size && Available()) {
            const std::size_t take = std::min(size - done, end_ - pos_);
            std::memcpy(out + done, buffer_.data() + pos_, take);
            pos_ += take;
            done += take;
        }
        return done;
    }

    // The int32 when all 4 bytes came; otherwise how many did (0 to 3).
    struct Field {
        std::optional<std::int32_t> Value;
        std::size_t Delivered = 0;
    };
    Field ReadInt32() {
        unsigned char bytes[4] = {};
        Field field;
        field.Delivered = ReadUpTo(reinterpret_cast<char*>(bytes), sizeof bytes);
        if (field.Delivered == sizeof bytes) field.Value = DecodeInt32(bytes);
        return field;
    }

    enum class TPathRead { Complete, Ended, TooLong };
    // Appends the bytes up to the NUL (which is consumed, not appended). Ended when the source ends
    // first; TooLong as soon as more than `limit` bytes came without a NUL, so that a path without
    // its end costs no more memory than the limit, however much the source holds.
    TPathRead ReadPath(std::string& out, std::size_t limit) {
        while (Available()) {
            const char* begin = buffer_.data() + pos_;
            const auto* nul = static_cast<const char*>(std::memchr(begin, '\0', end_ - pos_));
            const std::size_t length = nul ? static_cast<std::size_t>(nul - begin) : end_ - pos_;
            if (out.size() + length > limit) return TPathRead::TooLong;
            out.append(begin, length);
            pos_ += length;
            if (nul) {
                ++pos_;
                return TPathRead::Complete;
            }
        }
        return TPathRead::Ended;
    }

private:
    bool Available() {
        if (pos_ < end_) return true;
        if (ended_) return false;
        pos_ = 0;
        end_ = source_.Read(buffer_.data(), buffer_.size());
        // A source that once delivered nothing is not asked again, as a file at its end would not be.
        ended_ = end_ == 0;
        return end_ > 0;
    }

    IByteSource& source_;
    std::array<char, 4096> buffer_{};
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
};

}  // namespace

TArchiveTable ReadArchiveTable(IByteSource& source) {
    TArchiveTable table;
    TableReader reader(source);

    const auto count = reader.ReadInt32();
    if (count.Delivered == 0) return table;  // an empty archive: no entries and no error
    // A count cut short is no count at all: refused like one out of range.
    if (!count.Value) {
        table.FormatError = true;
        return table;
    }
    table.Count = *count.Value;
    if (table.Count < 1 || table.Count > kMaxArchiveEntries) {
        table.FormatError = true;
        return table;
    }

    // A field cut short ends the table like a missing one: the entry in hand is dropped.
    std::string path;
    for (std::int32_t i = 0; i < table.Count; ++i) {
        path.clear();
        if (!reader.ReadInt32().Value) {
            table.Truncated = true;
            break;
        }
        const auto read = reader.ReadPath(path, kMaxStoredPathBytes);
        if (read == TableReader::TPathRead::TooLong) {
            // Refused like a bad count: the run stops before any entry.
            table.Items.clear();
            table.FormatError = true;
            table.PathTooLong = true;
            return table;
        }
        if (read == TableReader::TPathRead::Ended) {
            table.Truncated = true;
            break;
        }
        const auto offset = reader.ReadInt32();
        if (!offset.Value) {
            table.Truncated = true;
            break;
        }
        table.Items.push_back(TFileItem{Cp1251ToUtf8(path), *offset.Value});
    }
    return table;
}

TBlockCheck CheckBlock(ISeekableByteSource& source, std::int32_t offset, std::optional<std::int64_t> archiveSize) {
    TBlockCheck check;
    unsigned char bytes[4];
    if (offset < 0) {
        check.Problem = TBlockProblem::OffsetNegative;
    } else if (archiveSize && offset >= *archiveSize) {
        check.Problem = TBlockProblem::OffsetBeyondEnd;
    } else if (!source.Seek(offset) || !ReadWhole(source, bytes, sizeof bytes)) {
        // Beyond the end of a source of unknown size, too.
        check.Problem = TBlockProblem::LengthUnreadable;
    }
    if (check.Problem != TBlockProblem::None) return check;
    check.Length = DecodeInt32(bytes);
    if (check.Length < 0)
        check.Problem = TBlockProblem::LengthNegative;
    else if (archiveSize && *archiveSize - 4 - offset < check.Length)
        check.Problem = TBlockProblem::DataCutShort;
    return check;
}

TArchiveCheck ReadTableAndBlocks(ISeekableByteSource& source) {
    TArchiveCheck check;
    check.Table = ReadArchiveTable(source);
    if (check.Table.FormatError) return check;
    const std::optional<std::int64_t> size = source.Size();
    for (std::size_t i = 0; i < check.Table.Items.size(); ++i) {
        check.Blocks.push_back(CheckBlock(source, check.Table.Items[i].Offset, size));
        const TBlockProblem problem = check.Blocks.back().Problem;
        if (problem != TBlockProblem::None && !check.BadEntry) {
            check.BadEntry = i;
            check.Problem = problem;
        }
    }
    return check;
}
