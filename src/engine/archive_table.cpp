#include "engine/archive_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "global/cp1251.h"

namespace {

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
        std::array<char, 4> bytes{};
        Field field;
        field.Delivered = ReadUpTo(bytes.data(), bytes.size());
        if (field.Delivered == bytes.size()) {
            std::uint32_t value = 0;
            for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
            field.Value = static_cast<std::int32_t>(value);
        }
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
