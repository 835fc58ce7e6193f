// Esc and Alt+F4 on the pages where no run is in flight (the progress page: long_run_test.cpp).
#include <gtest/gtest.h>

#include "setup_driver.h"
#include "support/window_driver.h"

namespace e2e {
namespace {

class Keys : public SetupTest, public ::testing::WithParamInterface<int> {
protected:
    void GoTo(int page) {
        ASSERT_NO_FATAL_FAILURE(Start());
        if (page == Welcome) return;
        ASSERT_NO_FATAL_FAILURE(GoToSettings());
        if (page == Settings) return;
        // No archive beside the program: the run has nothing to do and ends well at once.
        MarkInstalled(InstallFolder());
        ASSERT_NO_FATAL_FAILURE(TypeInstallPath(InstallFolder()));
        driver::PressKey(VK_RETURN);
        ASSERT_TRUE(WaitForPage(Finish));
        ASSERT_TRUE(WaitForFocusText("Закрыть"));
    }
};

TEST_P(Keys, EscDoesNothingAndAltF4EndsTheProgram) {
    const int page = GetParam();
    ASSERT_NO_FATAL_FAILURE(GoTo(page));
    const std::string focus = FocusText();

    driver::PressKey(VK_ESCAPE);
    Settle();
    EXPECT_FALSE(WaitForExit(500)) << "Esc ended the program";
    EXPECT_EQ(ShownPage(), page);
    EXPECT_EQ(FocusText(), focus);
    EXPECT_EQ(FindDialog(kConfirmTitle), nullptr);

    driver::PressKeyWith(VK_MENU, VK_F4);
    EXPECT_TRUE(EndsWithStatus0());
}

INSTANTIATE_TEST_SUITE_P(Pages, Keys, ::testing::Values(Welcome, Settings, Finish),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(PageName(info.param)); });

}  // namespace
}  // namespace e2e
