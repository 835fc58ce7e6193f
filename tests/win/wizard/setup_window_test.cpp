// The real setup.exe, started as its own process and driven through its window as a person would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

#include "global/wide_win.h"
#include "support/process.h"
#include "support/temp_folder.h"
#include "support/window_driver.h"

namespace {

// WaitForWindow gets this caption together with the process id, so it has to match the title
// setup.exe gives its window, or Start fails with "no window".
const std::string kTitle = "Установка обновлений";

// These texts show on both pages. The tests join them with one page's own texts and compare for
// equality, so one extra or missing visible text fails the test.
const std::set<std::string> kHeaderTexts = {"Brisquel", "v1.15.191000"};
const std::set<std::string> kWelcomeTexts = {"Добро пожаловать в мастер обновления.", "Для начала нажмите \"Далее\".",
                                             "Убедитесь, что программы Velmora закрыты.", "Далее", "Отмена"};
// Compared exactly, spacing and punctuation included, so a change to the page's wording has to be
// made here as well.
const std::set<std::string> kSettingsTexts = {"Укажите путь к установленным программам:", "...",
                                              "В этой директории должны находится VelmoraMap  и VelmoraWork",
                                              "Назад", "Начать", "Отмена"};

// A test calls Start before the other helpers, since they read window_. Start and GoToSettings use
// ASSERT macros, which only leave the function they stand in; callers wrap them in
// ASSERT_NO_FATAL_FAILURE so that the test itself ends too.
class SetupWindow : public ::testing::Test {
protected:
    // Starts setup.exe (from `folder` when given, else beside the test) and waits for its window
    // and its first focused control.
    void Start(const std::string& program = driver::SiblingPath("setup.exe")) {
        // The clock starts before the process is created, so the printed time includes process
        // creation. It is only reported: no assertion depends on it.
        LARGE_INTEGER frequency{}, started{}, shown{};
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&started);
        process_ = std::make_unique<driver::ChildProcess>(program, "");
        window_ = driver::WaitForWindow(kTitle, process_->Id(), 20000);
        ASSERT_NE(window_, nullptr) << "no window";
        QueryPerformanceCounter(&shown);
        std::printf("[ measure  ] setup.exe: %.0f ms from CreateProcess to its visible window\n",
                    1000.0 * static_cast<double>(shown.QuadPart - started.QuadPart) / static_cast<double>(frequency.QuadPart));
        // PressKey and TypeText take no window argument, so the window must be in front with a
        // focused control before a test sends its first key.
        ASSERT_TRUE(driver::BringToFront(window_));
        ASSERT_NE(driver::WaitForFocus(window_), nullptr);
    }
    void TearDown() override {
        // A wait of 0 ms only asks whether the process has ended. Tests that close the program
        // leave nothing to kill; one that failed halfway would otherwise leave its window open for
        // the next test.
        if (process_ && !process_->WaitForExit(0)) process_->Kill();
    }

    std::string FocusText() const { return driver::WindowText(driver::FocusedControl(window_)); }
    // Polls until the focused control shows the text: the program handles the key on its own thread.
    bool WaitForFocusText(const std::string& text, DWORD timeoutMs = 5000) const {
        const ULONGLONG end = GetTickCount64() + timeoutMs;
        while (FocusText() != text) {
            // The deadline is looked at after the text, so the text is compared at least once,
            // even with a timeout of 0.
            if (GetTickCount64() >= end) return false;
            Sleep(20);
        }
        return true;
    }
    HWND FocusedEdit(DWORD timeoutMs = 5000) const {
        const ULONGLONG end = GetTickCount64() + timeoutMs;
        for (;;) {
            const HWND focus = driver::FocusedControl(window_);
            wchar_t name[16] = L"";
            // With no focused control the name stays empty, fails the comparison below, and the
            // loop polls on until the deadline.
            if (focus) GetClassNameW(focus, name, 16);
            if (lstrcmpiW(name, L"Edit") == 0) return focus;
            if (GetTickCount64() >= end) return nullptr;
            Sleep(20);
        }
    }
    std::set<std::string> VisibleTexts() const {
        std::set<std::string> texts;
        // Edit controls are left out because their text is what the test typed, not part of the
        // page. The set also folds equal texts into one, so it cannot tell how many controls show
        // a text.
        for (const auto& control : driver::ChildControls(window_))
            if (control.visible && !control.text.empty() && control.className != "Edit")
                texts.insert(control.text);
        return texts;
    }
    HWND Visible(const std::string& text) const {
        // Returns the first visible control with exactly this text, or null when there is none.
        for (const auto& control : driver::ChildControls(window_))
            if (control.visible && control.text == text) return control.window;
        return nullptr;
    }
    void Screenshot(const std::string& name) const {
        Sleep(300);  // the page is drawn by the program's own thread
        driver::SaveScreenshot(driver::ScreenshotFolder() + name, window_);
    }
    void GoToSettings() {
        // Enter acts on the focused button, so "Далее" must have the focus first. The focus
        // arriving in an edit field is then the sign that the settings page is up.
        ASSERT_TRUE(WaitForFocusText("Далее"));
        driver::PressKey(VK_RETURN);
        ASSERT_NE(FocusedEdit(), nullptr) << "settings page not shown";
    }

    std::unique_ptr<driver::ChildProcess> process_;
    HWND window_ = nullptr;
};

// The first set is taken by value, so the shared constants stay unchanged.
std::set<std::string> Union(std::set<std::string> a, const std::set<std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

}  // namespace

TEST_F(SetupWindow, OpensOnWelcomeWithTheFocusOnNext) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Waiting for the focus first gives the page time to settle before its texts are read once,
    // without polling.
    EXPECT_TRUE(WaitForFocusText("Далее")) << FocusText();
    EXPECT_EQ(VisibleTexts(), Union(kHeaderTexts, kWelcomeTexts));
    Screenshot("wizard_welcome.bmp");
}

TEST_F(SetupWindow, EnterShowsSettingsWithTheFieldSelectedAgainAfterBack) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(GoToSettings());
    EXPECT_EQ(VisibleTexts(), Union(kHeaderTexts, kSettingsTexts));
    driver::TypeText("C:\\Корлунд");
    // The handle is kept so that the later steps can tell whether the same field comes back.
    const HWND edit = FocusedEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(driver::WindowText(edit), "C:\\Корлунд");
    Screenshot("wizard_settings.bmp");

    // Back with Shift+Tab to "Назад" and Enter, then Enter on "Далее": the text is all selected.
    driver::PressKeyWith(VK_SHIFT, VK_TAB);
    // The tab order on this page is field, "Начать", "Отмена", "Назад", so one step backwards from
    // the field wraps round to "Назад".
    ASSERT_TRUE(WaitForFocusText("Назад")) << FocusText();
    driver::PressKey(VK_RETURN);
    ASSERT_TRUE(WaitForFocusText("Далее")) << FocusText();
    EXPECT_EQ(VisibleTexts(), Union(kHeaderTexts, kWelcomeTexts));
    driver::PressKey(VK_RETURN);
    // The same handle means that the field was kept while the welcome page showed, not created
    // anew.
    ASSERT_EQ(FocusedEdit(), edit);
    // With both pointers null, EM_GETSEL returns the start in the low word and the end in the high
    // word, so no memory has to be shared with the other process.
    const DWORD selection = static_cast<DWORD>(SendMessageW(edit, EM_GETSEL, 0, 0));
    EXPECT_EQ(LOWORD(selection), 0u);
    // The selection counts UTF-16 units, hence Widen: "C:\Корлунд" is 10 units but 17 bytes in
    // UTF-8.
    EXPECT_EQ(HIWORD(selection), Widen("C:\\Корлунд").size());
    // Typing replaces the selected text.
    driver::TypeText("D:\\");
    EXPECT_EQ(driver::WindowText(edit), "D:\\");
}

TEST_F(SetupWindow, TabAndArrowsFollowThePagesTabOrder) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(WaitForFocusText("Далее"));
    driver::PressKey(VK_RIGHT);  // "Далее" is second in the tab order, "Отмена" first: it wraps
    EXPECT_TRUE(WaitForFocusText("Отмена")) << FocusText();
    // From "Отмена", the first of two, Left wraps back to "Далее". The two Tabs that follow make
    // the same round trip forwards.
    driver::PressKey(VK_LEFT);
    EXPECT_TRUE(WaitForFocusText("Далее")) << FocusText();
    driver::PressKey(VK_TAB);
    EXPECT_TRUE(WaitForFocusText("Отмена")) << FocusText();
    driver::PressKey(VK_TAB);
    EXPECT_TRUE(WaitForFocusText("Далее")) << FocusText();

    driver::PressKey(VK_RETURN);
    ASSERT_NE(FocusedEdit(), nullptr);
    // Starting in the field, three Tabs visit these buttons in turn, and the fourth, after the
    // loop, must land in the field again.
    for (const char* next : {"Начать", "Отмена", "Назад"}) {
        driver::PressKey(VK_TAB);
        EXPECT_TRUE(WaitForFocusText(next)) << next << " / " << FocusText();
    }
    driver::PressKey(VK_TAB);
    EXPECT_NE(FocusedEdit(), nullptr);  // "..." is skipped
}

TEST_F(SetupWindow, EscDoesNothingOnWelcomeAndSettingsNorInTheField) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(WaitForFocusText("Далее"));
    driver::PressKey(VK_ESCAPE);
    // That nothing happens cannot be polled for, so the test gives the program a fixed time to
    // react and then checks that process, texts and focus are as before.
    Sleep(300);
    EXPECT_FALSE(process_->WaitForExit(0));
    EXPECT_EQ(VisibleTexts(), Union(kHeaderTexts, kWelcomeTexts));
    EXPECT_EQ(FocusText(), "Далее");

    ASSERT_NO_FATAL_FAILURE(GoToSettings());
    driver::TypeText("C:\\Apps");
    driver::PressKey(VK_ESCAPE);
    Sleep(300);
    EXPECT_FALSE(process_->WaitForExit(0));
    EXPECT_EQ(VisibleTexts(), Union(kHeaderTexts, kSettingsTexts));
    const HWND edit = FocusedEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(driver::WindowText(edit), "C:\\Apps");

    // Esc is tried once more with the focus on a button, since an edit field may handle the key
    // differently.
    driver::PressKey(VK_TAB);
    ASSERT_TRUE(WaitForFocusText("Начать"));
    driver::PressKey(VK_ESCAPE);
    Sleep(300);
    EXPECT_FALSE(process_->WaitForExit(0));
    EXPECT_EQ(VisibleTexts(), Union(kHeaderTexts, kSettingsTexts));
}

TEST_F(SetupWindow, AltF4OnWelcomeEndsTheProgramWithStatus0) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(WaitForFocusText("Далее"));
    // VK_MENU is the Alt key.
    driver::PressKeyWith(VK_MENU, VK_F4);
    ASSERT_TRUE(process_->WaitForExit(10000));
    EXPECT_EQ(process_->ExitCode(), 0u);
}

TEST_F(SetupWindow, CancelOnSettingsEndsTheProgramWithStatus0) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(GoToSettings());
    // Both pages list an "Отмена"; Visible passes over hidden controls, so the click goes to one
    // that is showing.
    driver::Click(Visible("Отмена"));
    ASSERT_TRUE(process_->WaitForExit(10000));
    EXPECT_EQ(process_->ExitCode(), 0u);
}

TEST_F(SetupWindow, CloseBoxEndsTheProgramWithStatus0) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(WaitForFocusText("Далее"));
    // Unlike the Alt+F4 test, this one closes the window with the mouse.
    driver::ClickCloseBox(window_);
    ASSERT_TRUE(process_->WaitForExit(10000));
    EXPECT_EQ(process_->ExitCode(), 0u);
}

TEST_F(SetupWindow, EnterInTheFieldStartsTheRun) {
    // A copy of the program in a folder of its own, with no archive beside it: the run has
    // nothing to do and ends well.
    TempFolder scratch;
    const std::string program = scratch.Path() + "\\setup.exe";
    // FALSE lets the copy overwrite an existing file. Start is later given this path instead of
    // its default beside the test.
    ASSERT_TRUE(CopyFileW(Widen(driver::SiblingPath("setup.exe")).c_str(), Widen(program).c_str(), FALSE));
    const std::string install = scratch.Path() + "\\Korlund";
    CreateDirectoryW(Widen(install).c_str(), nullptr);
    CreateDirectoryW(Widen(install + "\\VelmoraMap").c_str(), nullptr);
    // The program file is empty and no VelmoraWork folder is made, yet the run is expected to
    // finish well.
    WriteTestFile(install + "\\VelmoraMap\\velmoramap.exe", "");

    ASSERT_NO_FATAL_FAILURE(Start(program));
    ASSERT_NO_FATAL_FAILURE(GoToSettings());
    driver::TypeText(install);
    driver::PressKey(VK_RETURN);
    // "Закрыть" taking the focus marks the end of the run, so the wait is longer than for a page
    // change.
    ASSERT_TRUE(WaitForFocusText("Закрыть", 15000)) << FocusText();
    const auto texts = VisibleTexts();
    EXPECT_TRUE(texts.count("Обновление программы завершено."));
    EXPECT_FALSE(texts.count("Обновление не завершено."));
    driver::PressKey(VK_RETURN);
    ASSERT_TRUE(process_->WaitForExit(10000));
    EXPECT_EQ(process_->ExitCode(), 0u);
}
