/*
 * Assembles archives as byte strings: free functions make single fields, entries and blocks, and
 * the builder appends them to one buffer, returning itself so that calls chain. The builder
 * doesn't check that counts, offsets and lengths agree, which lets a test write any values; the
 * sound-archive function works out matching ones itself.
 */
#include "common/archive_bytes.h"

#include <algorithm>
#include <stdexcept>

#include "global/cp1251.h"

namespace {

std::string EncodePath(std::string_view utf8Path) {
    auto encoded = Utf8ToCp1251(utf8Path);
    if (!encoded) throw std::invalid_argument("path not encodable in Windows-1251");
    return *encoded;
}

}  // namespace

std::string Int32Bytes(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    return {static_cast<char>(bits & 0xFF), static_cast<char>((bits >> 8) & 0xFF),
            static_cast<char>((bits >> 16) & 0xFF), static_cast<char>((bits >> 24) & 0xFF)};
}

std::string EntryBytes(std::string_view pathBytes, std::int32_t offset, std::int32_t skipped) {
    return Int32Bytes(skipped) + std::string(pathBytes) + '\0' + Int32Bytes(offset);
}

std::string BlockBytes(std::string_view data) {
    return Int32Bytes(static_cast<std::int32_t>(data.size())) + std::string(data);
}

TArchiveBytes& TArchiveBytes::Int32(std::int32_t value) { return Raw(Int32Bytes(value)); }

TArchiveBytes& TArchiveBytes::Raw(std::string_view bytes) {
    bytes_.append(bytes);
    return *this;
}

TArchiveBytes& TArchiveBytes::Entry(std::string_view utf8Path, std::int32_t offset, std::int32_t skipped) {
    return Raw(EntryBytes(EncodePath(utf8Path), offset, skipped));
}

TArchiveBytes& TArchiveBytes::Block(std::string_view data) { return Raw(BlockBytes(data)); }

TArchiveBytes& TArchiveBytes::CutTo(std::size_t size) {
    // Without the minimum, resize would pad a shorter archive with NULs.
    bytes_.resize(std::min(size, bytes_.size()));
    return *this;
}

void TArchiveBytes::SetInt32At(std::size_t position, std::int32_t value) {
    const std::string field = Int32Bytes(value);
    // at() throws when the field runs past the end; bytes written before that stay changed.
    for (std::size_t i = 0; i < field.size(); ++i) bytes_.at(position + i) = field[i];
}

// The 9 bytes are the skipped value (4), the NUL (1) and the offset (4), so "a.txt" takes 14.
std::size_t EntrySize(std::string_view utf8Path) { return EncodePath(utf8Path).size() + 9; }

TArchiveBytes SoundArchive(const TEntries& entries) {
    // Offsets count from the start of the archive, and the table's full size must be known before
    // the first is written. A single entry "a.txt" puts its block at 4 + 14 = 18.
    std::size_t offset = 4;
    for (const auto& entry : entries) offset += EntrySize(entry.first);
    TArchiveBytes archive;
    archive.Int32(static_cast<std::int32_t>(entries.size()));
    for (const auto& [path, data] : entries) {
        archive.Entry(path, static_cast<std::int32_t>(offset));
        offset += 4 + data.size();
    }
    for (const auto& entry : entries) archive.Block(entry.second);
    return archive;
}
