// Builds archive bytes by hand, field by field, for tests that need malformed archives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline std::string Int32Bytes(std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
            static_cast<char>((v >> 24) & 0xFF)};
}

// One table entry: the skipped value, the 1251 path bytes, the NUL, the offset.
inline std::string EntryBytes(std::string_view path, std::int32_t offset, std::int32_t skipped = 0) {
    return Int32Bytes(skipped) + std::string(path) + '\0' + Int32Bytes(offset);
}

inline std::string BlockBytes(std::string_view data) {
    return Int32Bytes(static_cast<std::int32_t>(data.size())) + std::string(data);
}
