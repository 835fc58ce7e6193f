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

}  // namespace
