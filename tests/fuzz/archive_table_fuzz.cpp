// Feeds arbitrary bytes to the archive table reader and compares what it reads with a plain
// reading of the same bytes, both when the source delivers everything at once and in small pieces.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "common/memory_source.h"
#include "engine/archive_table.h"
#include "global/cp1251.h"

namespace {

struct Expected {
    std::vector<std::string> RawNames;
    std::vector<std::int32_t> Offsets;
    bool FormatError = false, Truncated = false, PathTooLong = false;
    std::int32_t Count = 0;
};

std::int32_t Int32At(std::string_view bytes, std::size_t pos) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[pos + i]);
    return static_cast<std::int32_t>(v);
}

Expected ReadPlainly(std::string_view bytes) {
    Expected e;
    if (bytes.empty()) return e;
    if (bytes.size() < 4) {
        e.FormatError = true;
        return e;
    }
    e.Count = Int32At(bytes, 0);
    if (e.Count < 1 || e.Count > kMaxArchiveEntries) {
        e.FormatError = true;
        return e;
    }
    std::size_t pos = 4;
    for (std::int32_t i = 0; i < e.Count; ++i) {
        const std::size_t nul = pos + 4 <= bytes.size() ? bytes.find('\0', pos + 4) : std::string_view::npos;
        // A path longer than the limit refuses the table, whether or not its NUL comes later.
        const std::size_t pathBytes = pos + 4 > bytes.size() ? 0 : (nul == std::string_view::npos ? bytes.size() : nul) - pos - 4;
        if (pathBytes > kMaxStoredPathBytes) {
            e = Expected{};
            e.Count = Int32At(bytes, 0);
            e.FormatError = true;
            e.PathTooLong = true;
            return e;
        }
        if (nul == std::string_view::npos || nul + 1 + 4 > bytes.size()) {
            e.Truncated = true;
            break;
        }
        e.RawNames.emplace_back(bytes.substr(pos + 4, nul - pos - 4));
        e.Offsets.push_back(Int32At(bytes, nul + 1));
        pos = nul + 1 + 4;
    }
    return e;
}

void Require(bool condition) {
    if (!condition) std::abort();
}

void Compare(const TArchiveTable& table, const Expected& e) {
    Require(table.FormatError == e.FormatError);
    Require(table.Truncated == e.Truncated);
    Require(table.PathTooLong == e.PathTooLong);
    Require(table.Count == e.Count);
    Require(table.Items.size() == e.RawNames.size());
    Require(table.Items.size() <= static_cast<std::size_t>(kMaxArchiveEntries));
    for (std::size_t i = 0; i < table.Items.size(); ++i) {
        Require(table.Items[i].Offset == e.Offsets[i]);
        Require(table.Items[i].Name == Cp1251ToUtf8(e.RawNames[i]));
        Require(Utf8ToCp1251(table.Items[i].Name) == e.RawNames[i]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Expected expected = ReadPlainly(bytes);

    MemorySource whole{std::string(bytes)};
    Compare(ReadArchiveTable(whole), expected);

    // The piece size comes from the input's last byte, so the corpus files stay plain archives.
    const std::size_t chunk = size > 0 ? 1 + data[size - 1] % 13 : 1;
    MemorySource pieces(std::string(bytes), chunk);
    Compare(ReadArchiveTable(pieces), expected);
    return 0;
}
