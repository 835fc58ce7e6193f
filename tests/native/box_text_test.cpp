#include <gtest/gtest.h>

#include <string>

#include "global/box_text.h"

namespace {

struct ErrorTextCase {
    std::string message;
    std::string shown;
};

class ApplicationErrorTextCases : public testing::TestWithParam<ErrorTextCase> {};

TEST_P(ApplicationErrorTextCases, AddsAFullStopAfterALastCharacterAboveTheFullStop) {
    EXPECT_EQ(ApplicationErrorText(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ApplicationErrorTextCases,
    testing::Values(ErrorTextCase{"", ""},                                       // empty stays empty
                    ErrorTextCase{"Нет доступа", "Нет доступа."},                // Cyrillic last letter
                    ErrorTextCase{"Access denied", "Access denied."},            // Latin last letter
                    ErrorTextCase{"Готово.", "Готово."},                          // already ends with "."
                    ErrorTextCase{"Invalid data type for 'X'", "Invalid data type for 'X'"},  // "'" is 39
                    ErrorTextCase{"Ошибка (см. выше)", "Ошибка (см. выше)"},      // ")" is 41
                    ErrorTextCase{"Путь \"C:\\x\"", "Путь \"C:\\x\""},            // "\"" is 34
                    ErrorTextCase{"Что?", "Что?."},                               // "?" is 63
                    ErrorTextCase{"Ошибка 5", "Ошибка 5."},                       // digits are above "."
                    ErrorTextCase{"a/", "a/."},                                   // "/" is 47, the first above
                    ErrorTextCase{"a-", "a-"},                                    // "-" is 45
                    ErrorTextCase{"a ", "a "},                                    // a space is 32
                    ErrorTextCase{"Строка\r", "Строка\r"}));

TEST(WithLineBreaks, ALoneCarriageReturnBecomesALineBreak) {
    EXPECT_EQ(WithLineBreaks("Ошибка создания директории.\rУкажите другое имя."),
              "Ошибка создания директории.\r\nУкажите другое имя.");
    EXPECT_EQ(WithLineBreaks("a\r\nb"), "a\r\nb");
    EXPECT_EQ(WithLineBreaks("a\rb\rc\r"), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(WithLineBreaks("a\nb"), "a\nb");
    EXPECT_EQ(WithLineBreaks(""), "");
}

// One unit per character, as a fixed-width font would measure.
int Characters(std::string_view text) {
    int count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

struct TBreakCase {
    std::string Text;
    int MaxWidth;
    std::string Broken;
};

TEST(WithLongRunsBroken, BreaksOnlyRunsWiderThanTheBoxAtABackslashFirst) {
    const TBreakCase cases[] = {
        // Fits, or wraps at its blanks by itself: unchanged.
        {"Ошибка чтения архива", 10, "Ошибка чтения архива"},
        {"C:\\a\\b", 10, "C:\\a\\b"},
        {"", 10, ""},
        // After the last backslash that keeps the line within the width.
        {"C:\\aaa\\bbb\\ccc.dt", 10, "C:\\aaa\\\r\nbbb\\ccc.dt"},
        {"\"C:\\Папка\\Подпапка\\Архив.dt\".", 12, "\"C:\\Папка\\\r\nПодпапка\\\r\nАрхив.dt\"."},
        // No backslash in reach: anywhere, between whole (Cyrillic) characters.
        {"абвгдежзийклмн", 5, "абвгд\r\nежзий\r\nклмн"},
        {"C:\\abcdefghijklmnop", 6, "C:\\\r\nabcdef\r\nghijkl\r\nmnop"},
        // A backslash that begins the run is no place to break: it would stand on a line alone.
        {"\\abcdefgh", 4, "\\abc\r\ndefg\r\nh"},
        // Blanks and line breaks of the text stay; each run is judged on its own.
        {"Архив: \"D:\\x\\yyyyyyyy\".\r\nДальше", 8, "Архив: \"D:\\x\\\r\nyyyyyyyy\r\n\".\r\nДальше"},
        // Never less than one character a line.
        {"abc", 0, "a\r\nb\r\nc"},
    };
    for (const TBreakCase& c : cases) EXPECT_EQ(WithLongRunsBroken(c.Text, c.MaxWidth, Characters), c.Broken) << c.Text;
}

}  // namespace
