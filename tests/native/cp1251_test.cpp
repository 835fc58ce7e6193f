#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <optional>
#include <string>

#include "global/cp1251.h"

namespace {

// glibc's own conversion of one 1251 byte; nothing where iconv refuses the byte.
std::optional<std::string> IconvDecode(unsigned char byte) {
    const iconv_t cd = iconv_open("UTF-8", "CP1251");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    char* inPtr = in;
    char* outPtr = out;
    std::size_t inLeft = 1, outLeft = sizeof out;
    const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (done == static_cast<std::size_t>(-1)) return std::nullopt;
    return std::string(out, sizeof out - outLeft);
}

std::string AllBytes() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
}

}  // namespace

TEST(Cp1251, EveryByteDecodesAsGlibcDoesBut98Hex) {
    ASSERT_TRUE(IconvDecode('A').has_value()) << "glibc has no CP1251 converter";
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const std::string ours = Cp1251ToUtf8(std::string(1, static_cast<char>(byte)));
        const auto theirs = IconvDecode(byte);
        if (byte == 0x98) {
            // Unassigned: iconv refuses it, Windows (and we) give U+0098.
            EXPECT_FALSE(theirs.has_value());
            EXPECT_EQ(ours, "\xC2\x98");
        } else {
            ASSERT_TRUE(theirs.has_value()) << "byte " << b;
            EXPECT_EQ(ours, *theirs) << "byte " << b;
        }
    }
}

TEST(Cp1251, EveryByteSurvivesTheRoundTrip) {
    const std::string bytes = AllBytes();
    const auto back = Utf8ToCp1251(Cp1251ToUtf8(bytes));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, bytes);
}

TEST(Cp1251, EncodesCyrillicAndPunctuation) {
    EXPECT_EQ(Utf8ToCp1251("Справка Ёё №€"), std::optional<std::string>("\xD1\xEF\xF0\xE0\xE2\xEA\xE0 \xA8\xB8 \xB9\x88"));
    EXPECT_EQ(Utf8ToCp1251(""), std::optional<std::string>(""));
}

TEST(Cp1251, RefusesWhatItCannotEncodeAndMalformedUtf8) {
    const std::string refused[] = {
        "caf\xC3\xA9",          // é: Latin, not in 1251
        "\xE6\x97\xA5",         // a CJK character
        "\xF0\x9F\x98\x80",     // outside the BMP
        "a\xC3",                // sequence cut short
        "\x80",                 // stray continuation byte
        "\xC0\xAF",             // overlong slash
        "\xE0\x80\xAF",         // overlong slash, three bytes
        "\xED\xA0\x80",         // a surrogate
        "\xF4\x90\x80\x80",     // beyond U+10FFFF
        "\xF8\x88\x80\x80\x80", // five-byte form
        "\xD0",                 // Cyrillic lead byte without its second byte
    };
    for (const std::string& text : refused) EXPECT_FALSE(Utf8ToCp1251(text).has_value()) << testing::PrintToString(text);
}
