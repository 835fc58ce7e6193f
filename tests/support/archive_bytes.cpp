/*
 * Builds archive bytes piece by piece: a count, a table of entries, then a block of data for each
 * entry. The appending methods return the object so that calls chain, and the caller keeps the
 * pieces in order, since nothing here checks it. SoundArchive puts the whole layout together and
 * works out the offsets as it writes the table.
 */
#include "support/archive_bytes.h"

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

TArchiveBytes& TArchiveBytes::Int32(std::int32_t value) {
    // Goes through an unsigned value, lowest byte first: -2 is stored as FE FF FF FF.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<char>((bits >> shift) & 0xFF));
    return *this;
}

TArchiveBytes& TArchiveBytes::Raw(std::string_view bytes) {
    bytes_.append(bytes);
    return *this;
}

TArchiveBytes& TArchiveBytes::Entry(std::string_view utf8Path, std::int32_t offset, std::int32_t skipped) {
    Int32(skipped);
    bytes_ += EncodePath(utf8Path);
    bytes_.push_back('\0');
    return Int32(offset);
}

TArchiveBytes& TArchiveBytes::Block(std::string_view data) {
    Int32(static_cast<std::int32_t>(data.size()));
    return Raw(data);
}

TArchiveBytes& TArchiveBytes::CutTo(std::size_t size) {
    // The smaller size wins, so a size past the end leaves the bytes alone instead of padding
    // them.
    bytes_.resize(std::min(size, bytes_.size()));
    return *this;
}

void TArchiveBytes::SetInt32At(std::size_t position, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    // Overwrites four bytes already there; at() throws when the position runs past the end.
    for (int i = 0; i < 4; ++i) bytes_.at(position + i) = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

// The 9 bytes are the two 32-bit numbers and the zero that ends the path. The path counts as
// encoded, so a Cyrillic letter adds one byte, not its two of UTF-8.
std::size_t EntrySize(std::string_view utf8Path) { return EncodePath(utf8Path).size() + 9; }

TArchiveBytes SoundArchive(const TEntries& entries) {
    // The first block starts after the count and the table: a single entry "a.txt" takes 5 + 9 =
    // 14 bytes, so its offset is 18, where its block's length stands.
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
