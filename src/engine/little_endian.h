// Every little-endian field the program reads or writes, in one place: the archives' int32s, the
// PE headers and the bundle's descriptor, the staging records. The least significant byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The value of up to 8 bytes.
inline std::uint64_t LittleEndian(std::span<const std::uint8_t> bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;) value = value << 8 | bytes[i];
    return value;
}
inline std::uint64_t LittleEndian(std::string_view bytes) {
    return LittleEndian(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Writes the low bytes.size() bytes of `value`.
inline void PutLittleEndian(std::span<std::uint8_t> bytes, std::uint64_t value) {
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(value & 0xFF);
        value >>= 8;
    }
}
// Appends the low `width` bytes of `value`.
inline void AppendLittleEndian(std::string& to, std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i, value >>= 8) to += static_cast<char>(value & 0xFF);
}
