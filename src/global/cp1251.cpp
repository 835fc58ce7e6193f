/*
 * Converts text between code page 1251 and UTF-8 one character at a time, with a Unicode code
 * point as the step between. Towards UTF-8, each byte is decoded by range or table and appended,
 * which cannot fail. Towards 1251, each sequence is checked, cut from the front of the view and
 * looked up, and the first failure discards the whole result.
 */
#include "global/cp1251.h"

#include <array>
#include <cstdint>

namespace {

// Code points of the bytes 80 to BF hex; C0 to FF are U+0410 to U+044F in order.
constexpr std::array<char32_t, 64> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

char32_t Decode(unsigned char byte) {
    if (byte < 0x80) return byte;
    // The alphabet is contiguous, so an offset suffices: E0 hex gives 0x0410 + 0x20 = U+0430.
    if (byte >= 0xC0) return 0x0410 + (byte - 0xC0);
    return kUpperHalf[byte - 0x80];
}

std::optional<unsigned char> Encode(char32_t cp) {
    if (cp < 0x80) return static_cast<unsigned char>(cp);
    if (cp >= 0x0410 && cp <= 0x044F) return static_cast<unsigned char>(0xC0 + (cp - 0x0410));
    // The index is the byte's distance from 80 hex: U+2116 stands at index 57 (39 hex), so it
    // becomes B9.
    for (std::size_t i = 0; i < kUpperHalf.size(); ++i)
        if (kUpperHalf[i] == cp) return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // Three bytes are the longest form needed, since every code point Decode returns is below
        // 0x10000.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Reads one UTF-8 sequence; nothing for a malformed, overlong or surrogate one.
std::optional<char32_t> NextCodePoint(std::string_view& in) {
    // The caller must pass a non-empty view; it is advanced only on success.
    const auto lead = static_cast<unsigned char>(in[0]);
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) { cp = lead; }
    else if ((lead & 0xE0) == 0xC0) { cp = lead & 0x1F; extra = 1; }
    else if ((lead & 0xF0) == 0xE0) { cp = lead & 0x0F; extra = 2; }
    else if ((lead & 0xF8) == 0xF0) { cp = lead & 0x07; extra = 3; }
    else return std::nullopt;
    // Checked before the continuation bytes are read, because indexing a string_view has no bounds
    // check.
    if (in.size() < static_cast<std::size_t>(extra) + 1) return std::nullopt;
    for (int i = 1; i <= extra; ++i) {
        const auto cont = static_cast<unsigned char>(in[i]);
        if ((cont & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (cont & 0x3F);
    }
    // Smallest code point for each count of extra bytes: C0 80 yields 0, below 0x80, and is
    // refused as overlong.
    constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    in.remove_prefix(extra + 1);
    return cp;
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) AppendUtf8(out, Decode(static_cast<unsigned char>(c)));
    return out;
}

std::optional<std::string> Utf8ToCp1251(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    // Empty input skips the loop and gives an empty string, not nothing.
    while (!utf8.empty()) {
        const auto cp = NextCodePoint(utf8);
        if (!cp) return std::nullopt;
        const auto byte = Encode(*cp);
        if (!byte) return std::nullopt;
        out += static_cast<char>(*byte);
    }
    return out;
}
