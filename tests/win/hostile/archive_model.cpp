/*
 * Parses an archive's table and blocks from raw bytes. ReadModel takes the entry count and walks
 * the table for paths and offsets; BlockData follows one such offset to its data. Both read
 * numbers through Int32At, which yields nothing beyond the end.
 */
#include "archive_model.h"

#include "engine/archive_format.h"
#include "global/cp1251.h"

namespace {

// Little-endian: 01 02 00 00 gives 513. Comparing at with the size first keeps the unsigned
// subtraction from wrapping.
std::optional<std::int32_t> Int32At(const std::string& bytes, std::size_t at) {
    if (at > bytes.size() || bytes.size() - at < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return static_cast<std::int32_t>(value);
}

}  // namespace

TModelArchive ReadModel(const std::string& bytes) {
    TModelArchive model;
    const auto count = Int32At(bytes, 0);
    // An empty archive, like a count cut short or out of range, is refused.
    if (!count || *count < 1 || *count > kMaxArchiveEntries) {
        model.Count = TModelArchive::TCount::Refused;
        return model;
    }
    model.Count = TModelArchive::TCount::Accepted;
    std::size_t at = 4;
    for (std::int32_t i = 0; i < *count; ++i) {
        // An entry is four bytes that must be present but are not used, a path ending in NUL, and
        // a four-byte offset, so the next begins at nul + 5.
        const std::size_t path = at + 4;
        const std::size_t nul = Int32At(bytes, at) ? bytes.find('\0', path) : std::string::npos;
        const auto offset = nul == std::string::npos ? std::nullopt : Int32At(bytes, nul + 1);
        if (!offset) {
            // A table that ends before its count is refused whole.
            model.Count = TModelArchive::TCount::Refused;
            model.Entries.clear();
            return model;
        }
        model.Entries.push_back({Cp1251ToUtf8(std::string_view(bytes).substr(path, nul - path)), *offset});
        at = nul + 5;
    }
    return model;
}

std::optional<std::string> BlockData(const std::string& bytes, std::int32_t offset) {
    if (offset < 0) return std::nullopt;
    const auto at = static_cast<std::size_t>(offset);
    const auto length = Int32At(bytes, at);
    if (!length || *length < 0) return std::nullopt;
    const std::size_t data = at + 4;
    // Int32At succeeded, so data is at most the size and the subtraction cannot wrap. A length of
    // 0 gives an empty block, not nothing.
    if (bytes.size() - data < static_cast<std::size_t>(*length)) return std::nullopt;
    return bytes.substr(data, static_cast<std::size_t>(*length));
}
