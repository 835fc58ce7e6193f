// Esc and Alt+F4 where no run is in flight (the progress page: long_run_test.cpp), with the focus
// on each kind of control: a button, the path field with a typed path in it.
#include <gtest/gtest.h>

#include "setup_driver.h"
#include "support/window_driver.h"

namespace e2e {
namespace {

struct TKeyCase {
    int Page;
    const char* Focus;      // the focused control's text; nullptr for the path field
    const char* AfterTab;   // where Tab moves the focus from there; nullptr where it stays
};

class Keys : public SetupTest, public ::testing::WithParamInterface<TKeyCase> {
protected:
    void GoTo(const TKeyCase& c) {
        ASSERT_NO_FATAL_FAILURE(Start());
        if (c.Page == Welcome) return;
        ASSERT_NO_FATAL_FAILURE(GoToSettings());
        if (c.Page == Settings) {
            ASSERT_NO_FATAL_FAILURE(TypeInstallPath("C:\\Apps"));
            if (!c.Focus) return;
            driver::PressKey(VK_TAB);
            ASSERT_TRUE(WaitForFocusText(c.Focus));
            return;
        }
        // No archive beside the program: the run has nothing to do and ends well at once.
        MarkInstalled(InstallFolder());
        ASSERT_NO_FATAL_FAILURE(TypeInstallPath(InstallFolder()));
        driver::PressKey(VK_RETURN);
        ASSERT_TRUE(WaitForPage(Finish));
        ASSERT_TRUE(WaitForFocusText(c.Focus));
    }
};

TEST_P(Keys, EscDoesNothingAndAltF4EndsTheProgram) {
    const TKeyCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(GoTo(c));
    const std::string field = driver::WindowText(InstallPathField());

    driver::PressKey(VK_ESCAPE);
    if (c.AfterTab) {
        // Keys are handled in order: once Tab has moved the focus, Esc has been handled.
        driver::PressKey(VK_TAB);
        ASSERT_TRUE(WaitForFocusText(c.AfterTab)) << "Tab after Esc did not move the focus";
    } else {
        Settle();
    }
    EXPECT_TRUE(Running()) << "Esc ended the program";
    EXPECT_EQ(ShownPage(), c.Page);
    EXPECT_EQ(FindDialog(kConfirmTitle), nullptr);
    EXPECT_EQ(driver::WindowText(InstallPathField()), field);

    driver::PressKeyWith(VK_MENU, VK_F4);
    EXPECT_TRUE(EndsWithStatus0());
}

INSTANTIATE_TEST_SUITE_P(Pages, Keys,
                         ::testing::Values(TKeyCase{Welcome, "Далее", "Отмена"}, TKeyCase{Settings, nullptr, "Начать"},
                                           TKeyCase{Settings, "Начать", "Отмена"}, TKeyCase{Finish, "Закрыть", nullptr}),
                         [](const ::testing::TestParamInfo<TKeyCase>& info) {
                             return std::string(PageName(info.param.Page)) + std::to_string(info.index);
                         });

}  // namespace
}  // namespace e2e
