// Update archives for tests, written byte by byte so that malformed ones are as easy as sound ones.
// Portable: the native tests and the Windows tests build theirs with the same routines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The raw fields, for tests that need bytes no encoder would write.
std::string Int32Bytes(std::int32_t value);  // little-endian
// One table entry: the skipped value, the path bytes as given (already Windows-1251), the NUL, the offset.
std::string EntryBytes(std::string_view pathBytes, std::int32_t offset, std::int32_t skipped = 0);
// A data block: its length, then the data.
std::string BlockBytes(std::string_view data);

// A whole archive, field by field, with paths given in UTF-8.
class TArchiveBytes {
public:
    TArchiveBytes& Int32(std::int32_t value);
    TArchiveBytes& Raw(std::string_view bytes);
    // A table entry: a skipped value, the path encoded in Windows-1251, its NUL, the offset.
    TArchiveBytes& Entry(std::string_view utf8Path, std::int32_t offset, std::int32_t skipped = 0x5A5A5A5A);
    // A data block: its length, then the data.
    TArchiveBytes& Block(std::string_view data);
    // Cuts the archive to its first `size` bytes.
    TArchiveBytes& CutTo(std::size_t size);
    void SetInt32At(std::size_t position, std::int32_t value);

    std::size_t Size() const { return bytes_.size(); }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// Size of a table entry for `utf8Path` (its path in Windows-1251 plus 9 bytes).
std::size_t EntrySize(std::string_view utf8Path);

// A sound archive: count, table, then each entry's block in table order.
using TEntries = std::vector<std::pair<std::string, std::string>>;  // stored path (UTF-8), data
TArchiveBytes SoundArchive(const TEntries& entries);
