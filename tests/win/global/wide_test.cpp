/*
 * Checks that Cyrillic text survives conversion to wide characters and back.
 */
#include <gtest/gtest.h>

#include "global/wide_win.h"

TEST(Wide, RoundTripsCyrillic) {
    const std::string text = "Установка обновлений";
    EXPECT_EQ(Widen(text), L"Установка обновлений");
    EXPECT_EQ(Narrow(Widen(text)), text);
}
