// The wizard's pages before a run, through the real window: what they show, the tab order, the
// path field's selection, and the close box of the idle wizard.
#include <gtest/gtest.h>

#include <set>

#include "global/wide_win.h"
#include "setup_driver.h"
#include "support/window_driver.h"

namespace e2e {
namespace {

const std::set<std::string> kHeaderTexts = {"Brisquel", "v1.15.191000"};
const std::set<std::string> kWelcomeTexts = {"Добро пожаловать в мастер обновления.", "Для начала нажмите \"Далее\".",
                                             "Убедитесь, что программы Velmora закрыты.", "Далее", "Отмена"};
const std::set<std::string> kSettingsTexts = {"Укажите путь к установленным программам:", "...",
                                              "В этой директории должны находится VelmoraMap  и VelmoraWork",
                                              "Назад", "Начать", "Отмена"};

std::set<std::string> Union(std::set<std::string> a, const std::set<std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

using Wizard = SetupTest;

TEST_F(Wizard, WelcomeAndSettingsShowTheirTexts) {
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(VisibleTexts(), Union(kHeaderTexts, kWelcomeTexts));
    ASSERT_NO_FATAL_FAILURE(GoToSettings());
    EXPECT_EQ(VisibleTexts(), Union(kHeaderTexts, kSettingsTexts));
}

TEST_F(Wizard, BackAndNextSelectTheWholeTypedPathAgain) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(GoToSettings());
    ASSERT_NO_FATAL_FAILURE(TypeInstallPath("C:\\Корлунд"));
    const HWND edit = InstallPathField();

    // Back with Shift+Tab to "Назад" and Enter, then Enter on "Далее": the text is all selected.
    driver::PressKeyWith(VK_SHIFT, VK_TAB);
    ASSERT_TRUE(WaitForFocusText("Назад"));
    driver::PressKey(VK_RETURN);
    ASSERT_TRUE(WaitForPage(Welcome));
    ASSERT_TRUE(WaitForFocusText("Далее"));
    driver::PressKey(VK_RETURN);
    ASSERT_TRUE(WaitForPage(Settings));
    ASSERT_EQ(FocusedEdit(), edit);
    const DWORD selection = static_cast<DWORD>(SendMessageW(edit, EM_GETSEL, 0, 0));
    EXPECT_EQ(LOWORD(selection), 0u);
    EXPECT_EQ(HIWORD(selection), Widen("C:\\Корлунд").size());
    // Typing replaces the selected text.
    ASSERT_NO_FATAL_FAILURE(TypeInstallPath("D:\\"));
}

TEST_F(Wizard, TabAndArrowsFollowThePagesTabOrder) {
    ASSERT_NO_FATAL_FAILURE(Start());
    driver::PressKey(VK_RIGHT);  // "Далее" is second in the tab order, "Отмена" first: it wraps
    EXPECT_TRUE(WaitForFocusText("Отмена"));
    driver::PressKey(VK_LEFT);
    EXPECT_TRUE(WaitForFocusText("Далее"));
    driver::PressKey(VK_TAB);
    EXPECT_TRUE(WaitForFocusText("Отмена"));
    driver::PressKey(VK_TAB);
    EXPECT_TRUE(WaitForFocusText("Далее"));

    ASSERT_NO_FATAL_FAILURE(GoToSettings());
    for (const char* next : {"Начать", "Отмена", "Назад"}) {
        driver::PressKey(VK_TAB);
        EXPECT_TRUE(WaitForFocusText(next));
    }
    driver::PressKey(VK_TAB);
    EXPECT_EQ(FocusedEdit(), InstallPathField());  // "..." is skipped
}

TEST_F(Wizard, CloseBoxOfTheIdleWizardEndsTheProgramWithStatus2) {
    ASSERT_NO_FATAL_FAILURE(Start());
    driver::ClickCloseBox(window_);
    EXPECT_TRUE(EndsWithStatus(2));  // closed before "Начать"
}

}  // namespace
}  // namespace e2e
