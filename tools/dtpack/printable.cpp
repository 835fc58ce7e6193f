/*
 * Walks UTF-8 text byte by byte, copying what is no control character and writing the rest as
 * escapes that Hex formats.
 */
#include "dtpack/printable.h"

#include <cstdio>

namespace dtpack {

namespace {

std::string Hex(const char* format, unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

std::string Printable(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0u;
        if (byte < 0x20 || byte == 0x7F) {
            out += Hex("\\x%02X", byte);
        } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            out += Hex("\\u%04X", next);
            ++i;
        } else {
            out += utf8[i];
        }
    }
    return out;
}

}  // namespace dtpack
