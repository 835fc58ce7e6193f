// The window's keyboard on the pages where no run is in flight (the progress page: long_run_test.cpp),
// with the focus on each kind of control (a button, the path field with a typed path in it): Esc and
// Alt+F4 only without other modifiers, and when the path field selects its whole text.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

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
        // One small archive: the run ends at once.
        MarkInstalled(InstallFolder());
        WriteArchive("UpdatesMap.dt", SoundArchive({{"%InstallDir%\\a.txt", "a"}}));
        ASSERT_NO_FATAL_FAILURE(TypeInstallPath(InstallFolder()));
        driver::PressKey(VK_RETURN);
        ASSERT_TRUE(WaitForPage(Finish));
        ASSERT_TRUE(WaitForFocusText(c.Focus));
    }
};

TEST_P(Keys, EscAndModifiedAltF4DoNothingAndAltF4EndsTheProgram) {
    const TKeyCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(GoTo(c));
    const std::string focus = FocusText();
    const std::string field = driver::WindowText(InstallPathField());

    // Esc is the do-nothing command; with another modifier, Esc or Alt+F4 is no command at all.
    std::vector<TChord> inert{{"Esc", {}, VK_ESCAPE}};
    inert.insert(inert.end(), std::begin(kModifiedEscAndAltF4), std::end(kModifiedEscAndAltF4));
    for (const TChord& chord : inert) {
        SCOPED_TRACE(chord.Name);
        driver::PressChord(chord.Modifiers, chord.Key);
        if (c.AfterTab) {
            // Keys are handled in order: once Tab has moved the focus, the chord has been handled.
            driver::PressKey(VK_TAB);
            ASSERT_TRUE(WaitForFocusText(c.AfterTab)) << "Tab after " << chord.Name << " did not move the focus";
            driver::PressKeyWith(VK_SHIFT, VK_TAB);
            ASSERT_TRUE(WaitForFocusText(focus));
        } else {
            Settle();
        }
        EXPECT_TRUE(Running()) << chord.Name << " ended the program";
        EXPECT_EQ(ShownPage(), c.Page);
        EXPECT_EQ(FindDialog(kConfirmTitle), nullptr);
        EXPECT_EQ(driver::WindowText(InstallPathField()), field);
        ASSERT_TRUE(driver::BringToFront(window_));
    }

    driver::PressKeyWith(VK_MENU, VK_F4);
    // Closed before "Начать" (2), or after a complete run (0).
    EXPECT_TRUE(EndsWithStatus(c.Page == Finish ? 0 : 2));
}

INSTANTIATE_TEST_SUITE_P(Pages, Keys,
                         ::testing::Values(TKeyCase{Welcome, "Далее", "Отмена"}, TKeyCase{Settings, nullptr, "Начать"},
                                           TKeyCase{Settings, "Начать", "Отмена"}, TKeyCase{Finish, "Закрыть", nullptr}),
                         [](const ::testing::TestParamInfo<TKeyCase>& info) {
                             return std::string(PageName(info.param.Page)) + std::to_string(info.index);
                         });

// Shift+Alt+F4 is not the window's Alt+F4: the system takes it as its own close, which asks nothing.
using Chords = SetupTest;
TEST_F(Chords, ShiftAltF4IsTheSystemsClose) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(GoToSettings());
    driver::PressChord({VK_SHIFT, VK_MENU}, VK_F4);
    EXPECT_TRUE(EndsWithStatus(2));
}

// How the focus comes back into the path field decides whether the next key typed replaces the
// whole path (a handler or Tab moved it there) or goes in at the caret (the field gets back the
// focus it had).
enum class TReturn { ShiftTab, WindowActivatedAgain, FolderChooserCancelled };
struct TReturnCase {
    const char* Name;
    TReturn Way;
    bool Replaces;
};
const TReturnCase kReturns[] = {
    {"ShiftTab", TReturn::ShiftTab, true},
    {"WindowActivatedAgain", TReturn::WindowActivatedAgain, false},
    {"FolderChooserCancelled", TReturn::FolderChooserCancelled, false},
};

// The folder chooser of the system, as Wine titles it.
const std::string kChooserTitle = "Browse for Folder";

class FieldFocus : public SetupTest, public ::testing::WithParamInterface<TReturnCase> {
protected:
    // Takes the focus out of the field and lets it come back.
    void LeaveAndReturn(TReturn way) {
        switch (way) {
        case TReturn::ShiftTab:
            driver::PressKey(VK_TAB);
            ASSERT_TRUE(WaitForFocusText("Начать"));
            driver::PressKeyWith(VK_SHIFT, VK_TAB);
            break;
        case TReturn::WindowActivatedAgain: {
            // A window of the test's own takes the activation for a moment.
            const driver::TopWindow other("other");
            ASSERT_TRUE(driver::BringToFront(other.Get()));
            ASSERT_TRUE(driver::BringToFront(window_));
            break;
        }
        case TReturn::FolderChooserCancelled: {
            driver::Click(VisibleControl("..."));
            const HWND chooser = WaitForDialog(kChooserTitle);
            ASSERT_NE(chooser, nullptr) << "no folder chooser";
            driver::PressKey(VK_ESCAPE);
            ASSERT_TRUE(driver::WaitForWindowGone(chooser));
            break;
        }
        }
    }
};

TEST_P(FieldFocus, NextKeyReplacesThePathOnlyAfterTabOrAHandler) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(GoToSettings());
    const std::string path = InstallFolder();
    ASSERT_NO_FATAL_FAILURE(TypeInstallPath(path));
    // The caret at the start and nothing selected: a key typed now goes in before the path.
    driver::PressKey(VK_HOME);
    const HWND field = FocusedEdit();
    ASSERT_NE(field, nullptr);

    ASSERT_NO_FATAL_FAILURE(LeaveAndReturn(GetParam().Way));
    ASSERT_EQ(FocusedEdit(), field) << "the focus did not come back to the field";
    driver::TypeText("D");
    EXPECT_EQ(driver::WindowText(field), GetParam().Replaces ? "D" : "D" + path);
}

INSTANTIATE_TEST_SUITE_P(Returns, FieldFocus, ::testing::ValuesIn(kReturns),
                         [](const ::testing::TestParamInfo<TReturnCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace e2e
