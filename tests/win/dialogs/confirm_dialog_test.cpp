/*
 * Puts AskUser's modal question on the desktop, works it with keyboard, mouse and quit messages,
 * and checks the answer, the look, the focus, the owner and the beeps. Most tests go through Ask,
 * where the dialog blocks the test's own thread while a second thread runs the test's callback
 * against the window. The callback stores what it sees in locals of the test, which are checked
 * once Ask has returned and the second thread has been joined, so they need no lock. A callback
 * has to lead to the dialog's closing, by an answer, the close box or a quit request; otherwise
 * the log records a window still open.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "drive_dialog.h"
#include "global/application_win.h"
#include "global/dialogs_win.h"
#include "global/dialog_buttons.h"
#include "global/test_hooks_win.h"
#include "global/ui_texts.h"
#include "support/window_driver.h"

namespace {

const std::string kTitle(texts::kConfirmTitle);
constexpr unsigned kYesCancel = mbYes | mbCancel;
constexpr unsigned kOkCancel = mbOK | mbCancel;
constexpr unsigned kAbortRetryIgnore = mbAbort | mbRetry | mbIgnore;

class ConfirmDialog : public testing::Test {
protected:
    void SetUp() override {
        // Beeps are counted here instead of sounded. The lambda holds this fixture's address, so
        // TearDown has to clear the hook before the fixture is destroyed.
        test_hooks::InsteadOfBeep = [this] { ++beeps; };
    }
    void TearDown() override {
        test_hooks::InsteadOfBeep = nullptr;
        // The quit state sits in the global Application and outlasts a test. Left set, it would
        // make AskUser in the next test answer mrCancel without opening a window.
        Application.ForgetQuitForTests();
    }

    // The lambda may hold text and buttons by reference because ShowAndDrive joins its thread
    // before it returns. Problems from several calls in one test add up in the same log.
    int Ask(const std::string& text, unsigned buttons, const std::function<void(HWND, DriveLog&)>& act) {
        return ShowAndDrive(kTitle, [&] { return AskUser(text, buttons); }, act, log);
    }

    std::atomic<int> beeps{0};
    DriveLog log;
};

// Keeps the order in which ChildControls lists the controls; the tests rely on it when they take
// index 0 for the leftmost button and compare captions one by one.
std::vector<driver::Control> Buttons(HWND dialog) {
    std::vector<driver::Control> buttons;
    for (const auto& control : driver::ChildControls(dialog)) {
        if (control.className == "Button") buttons.push_back(control);
    }
    return buttons;
}

enum class Key { Enter, Escape, CloseBox, AltF4 };

// Only the close box is aimed at the given window. The keys go to whatever has the focus, so this
// relies on ShowAndDrive having waited for the focus and brought the dialog to the front.
void Press(Key key, HWND dialog) {
    switch (key) {
    case Key::Enter: driver::PressKey(VK_RETURN); break;
    case Key::Escape: driver::PressKey(VK_ESCAPE); break;
    case Key::CloseBox: driver::ClickCloseBox(dialog); break;
    case Key::AltF4: driver::PressKeyWith(VK_MENU, VK_F4); break;
    }
}

struct KeyCase {
    unsigned buttons;
    Key key;
    int expected;
};

class ConfirmDialogKeys : public ConfirmDialog, public testing::WithParamInterface<KeyCase> {};

TEST_P(ConfirmDialogKeys, KeyGivesTheButtonsResult) {
    const KeyCase c = GetParam();
    const int result = Ask("Продолжить?", c.buttons, [&](HWND dialog, DriveLog&) { Press(c.key, dialog); });
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(log.problems, "");
    EXPECT_EQ(beeps, 1);
}

// Enter takes the first button of the set, as the focus starts there. Esc gives Cancel where the
// set has it, else No (mbYes | mbNo gives mrNo), else OK (mbOK alone gives mrOk). The close box
// and Alt+F4 give mrCancel even for Abort, Retry, Ignore, which has no Cancel button.
INSTANTIATE_TEST_SUITE_P(AllSets, ConfirmDialogKeys,
                         testing::Values(KeyCase{kYesCancel, Key::Enter, mrYes},
                                         KeyCase{kOkCancel, Key::Enter, mrOk},
                                         KeyCase{kAbortRetryIgnore, Key::Enter, mrAbort},
                                         KeyCase{kYesCancel, Key::Escape, mrCancel},
                                         KeyCase{kOkCancel, Key::Escape, mrCancel},
                                         KeyCase{kYesCancel, Key::CloseBox, mrCancel},
                                         KeyCase{kOkCancel, Key::CloseBox, mrCancel},
                                         KeyCase{kAbortRetryIgnore, Key::CloseBox, mrCancel},
                                         KeyCase{kAbortRetryIgnore, Key::AltF4, mrCancel},
                                         KeyCase{mbYes | mbNo, Key::Escape, mrNo},
                                         KeyCase{mbOK, Key::Escape, mrOk}));

TEST_F(ConfirmDialog, EscapeDoesNothingWithoutCancelNoOrOk) {
    bool openAfterEscape = false;
    bool escapeHandled = false;
    const int result = Ask("Файл занят.", kAbortRetryIgnore, [&](HWND dialog, DriveLog&) {
        const auto buttons = Buttons(dialog);
        driver::PressKey(VK_ESCAPE);
        // Tab moves the focus to the second button only once Esc, sent before it, is handled.
        driver::PressKey(VK_TAB);
        // The size is tested first, so buttons[1] is read only when three buttons exist.
        escapeHandled = buttons.size() == 3 && driver::WaitForFocusOn(dialog, buttons[1].window);
        openAfterEscape = IsWindow(dialog) && IsWindowVisible(dialog);
        driver::ClickCloseBox(dialog);
    });
    EXPECT_TRUE(escapeHandled);
    EXPECT_TRUE(openAfterEscape);
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(log.problems, "");
}

// The captions keep their & marks, since the raw window text is compared; screenshot is a file
// name appended to the screenshot folder.
struct SetCase {
    unsigned buttons;
    std::vector<std::string> captions;
    std::string screenshot;
};

class ConfirmDialogSets : public ConfirmDialog, public testing::WithParamInterface<SetCase> {};

// What the user sees: the title, the question, the buttons in table order in one centred row of
// equal width, the focus and the default on the leftmost.
TEST_P(ConfirmDialogSets, ShowsTheSetsButtonsInOrderWithTheFocusOnTheLeftmost) {
    const SetCase c = GetParam();
    const std::string question = "Не обнаружена программа в указанной папке. Продолжить?";
    std::vector<std::string> captions;
    std::vector<RECT> places;
    std::string questionShown;
    bool focusOnLeftmost = false;
    bool leftmostIsDefault = false;
    RECT client{};
    POINT clientOrigin{};
    RECT dialogRect{};
    const int result = Ask(question, c.buttons, [&](HWND dialog, DriveLog&) {
        for (const auto& button : Buttons(dialog)) {
            captions.push_back(button.text);
            places.push_back(button.rect);
        }
        for (const auto& control : driver::ChildControls(dialog)) {
            // A Static control can also hold a picture and then has no text, so the empty ones are
            // passed over.
            if (control.className == "Static" && !control.text.empty()) questionShown = control.text;
        }
        const auto buttons = Buttons(dialog);
        if (!buttons.empty()) {
            focusOnLeftmost = driver::FocusedControl(dialog) == buttons.front().window;
            // The low four bits of a button's style are its type, a number and not separate flags,
            // so they are masked out and compared as a whole.
            leftmostIsDefault = (GetWindowLongW(buttons.front().window, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON;
        }
        GetClientRect(dialog, &client);
        // GetClientRect measures from the client area's own corner, while the button rectangles
        // are compared in screen coordinates. Mapping the point (0, 0) gives the offset between
        // them: a client area 300 wide whose corner is at x = 500 has its centre at 650.
        ClientToScreen(dialog, &clientOrigin);
        GetWindowRect(dialog, &dialogRect);
        driver::WaitForPainted(dialog);
        driver::SaveScreenshot(driver::ScreenshotFolder() + c.screenshot, dialog);
        driver::ClickCloseBox(dialog);
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(log.problems, "");
    EXPECT_EQ(captions, c.captions);
    EXPECT_EQ(questionShown, question);
    EXPECT_TRUE(focusOnLeftmost);
    EXPECT_TRUE(leftmostIsDefault);

    // Stops the test here on a mismatch. Every case lists captions, so equal sizes also mean that
    // front() and back() below have an element to return.
    ASSERT_EQ(places.size(), c.captions.size());
    const int width = places.front().right - places.front().left;
    for (std::size_t i = 0; i < places.size(); ++i) {
        EXPECT_EQ(places[i].right - places[i].left, width) << i;
        EXPECT_EQ(places[i].top, places.front().top) << i;
        if (i > 0) {
            // A rectangle's right edge is one past its last pixel, so the strict comparison asks
            // for a gap of at least one pixel between neighbours.
            EXPECT_GT(places[i].left, places[i - 1].right) << i;
        }
    }
    const int rowCentre = (places.front().left + places.back().right) / 2;
    const int clientCentre = clientOrigin.x + client.right / 2;
    // Both centres are halved in whole numbers and may each lose half a pixel, hence the tolerance
    // of one.
    EXPECT_LE(std::abs(rowCentre - clientCentre), 1);
    EXPECT_LT(places.front().bottom, clientOrigin.y + client.bottom);

    const int screenCentreX = GetSystemMetrics(SM_CXSCREEN) / 2;
    const int screenCentreY = GetSystemMetrics(SM_CYSCREEN) / 2;
    EXPECT_LE(std::abs((dialogRect.left + dialogRect.right) / 2 - screenCentreX), 1);
    EXPECT_LE(std::abs((dialogRect.top + dialogRect.bottom) / 2 - screenCentreY), 1);
}

INSTANTIATE_TEST_SUITE_P(
    AllSets, ConfirmDialogSets,
    testing::Values(SetCase{kYesCancel, {"&Да", "Отмена"}, "confirm_yes_cancel.bmp"},
                    SetCase{kOkCancel, {"OK", "Отмена"}, "confirm_ok_cancel.bmp"},
                    SetCase{kAbortRetryIgnore, {"&Отказ", "&Повтор", "&Игнор"}, "confirm_abort_retry_ignore.bmp"}));

TEST_F(ConfirmDialog, TitleAndFrameAreThoseOfAFixedDialogWithOnlyACloseBox) {
    std::string title;
    LONG style = 0;
    LONG exStyle = 0;
    Ask("Прервать установку программы?", kOkCancel, [&](HWND dialog, DriveLog&) {
        title = driver::WindowText(dialog);
        style = GetWindowLongW(dialog, GWL_STYLE);
        exStyle = GetWindowLongW(dialog, GWL_EXSTYLE);
        driver::PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(title, kTitle);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_TRUE(exStyle & WS_EX_DLGMODALFRAME);
}

// Tab, Shift+Tab and the arrows move the focus, and the default moves with it; Enter and Space
// choose the focused button.
struct NavigationCase {
    // Each list ends with Enter or Space, which closes the dialog; the callback does nothing else
    // to close it.
    std::vector<std::pair<WORD, WORD>> keys;  // modifier (0 for none), key
    int expected;
};

class ConfirmDialogNavigation : public ConfirmDialog, public testing::WithParamInterface<NavigationCase> {};

TEST_P(ConfirmDialogNavigation, MovesTheFocusAndChoosesTheFocusedButton) {
    const NavigationCase c = GetParam();
    const int result = Ask("Файл занят.", kAbortRetryIgnore, [&](HWND, DriveLog&) {
        for (const auto& [modifier, key] : c.keys) {
            if (modifier) {
                driver::PressKeyWith(modifier, key);
            } else {
                driver::PressKey(key);
            }
        }
    });
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(log.problems, "");
}

// The focus starts on Abort and wraps at both ends: three Tabs go Retry, Ignore, Abort, while one
// Shift+Tab or Left goes straight to Ignore.
INSTANTIATE_TEST_SUITE_P(
    Keys, ConfirmDialogNavigation,
    testing::Values(NavigationCase{{{0, VK_TAB}, {0, VK_RETURN}}, mrRetry},
                    NavigationCase{{{0, VK_TAB}, {0, VK_TAB}, {0, VK_RETURN}}, mrIgnore},
                    NavigationCase{{{0, VK_TAB}, {0, VK_TAB}, {0, VK_TAB}, {0, VK_RETURN}}, mrAbort},
                    NavigationCase{{{VK_SHIFT, VK_TAB}, {0, VK_RETURN}}, mrIgnore},
                    NavigationCase{{{0, VK_RIGHT}, {0, VK_RETURN}}, mrRetry},
                    NavigationCase{{{0, VK_DOWN}, {0, VK_DOWN}, {0, VK_RETURN}}, mrIgnore},
                    NavigationCase{{{0, VK_LEFT}, {0, VK_RETURN}}, mrIgnore},
                    NavigationCase{{{0, VK_TAB}, {0, VK_SPACE}}, mrRetry},
                    NavigationCase{{{0, VK_SPACE}}, mrAbort}));

TEST_F(ConfirmDialog, TheDefaultMovesWithTheFocus) {
    LONG firstStyle = 0;
    LONG secondStyle = 0;
    bool focusOnSecond = false;
    Ask("Файл занят.", kAbortRetryIgnore, [&](HWND dialog, DriveLog&) {
        driver::PressKey(VK_TAB);
        const auto buttons = Buttons(dialog);
        firstStyle = GetWindowLongW(buttons[0].window, GWL_STYLE) & 0x0F;
        secondStyle = GetWindowLongW(buttons[1].window, GWL_STYLE) & 0x0F;
        focusOnSecond = driver::FocusedControl(dialog) == buttons[1].window;
        driver::ClickCloseBox(dialog);
    });
    EXPECT_EQ(log.problems, "");
    EXPECT_TRUE(focusOnSecond);
    EXPECT_EQ(firstStyle, BS_PUSHBUTTON);
    EXPECT_EQ(secondStyle, BS_DEFPUSHBUTTON);
}

// Three questions in one test, hence three beeps. The letters are those marked by & in the
// captions, and case does not matter: a small "п" finds "&Повтор" and a capital "Д" finds "&Да".
TEST_F(ConfirmDialog, AccessKeysPressTheirButtonTypedAloneOrWithAlt) {
    EXPECT_EQ(Ask("Файл занят.", kAbortRetryIgnore, [](HWND, DriveLog&) { driver::TypeText("п"); }), mrRetry);
    EXPECT_EQ(Ask("Файл занят.", kAbortRetryIgnore, [](HWND, DriveLog&) { driver::PressAltLetter(L'И'); }),
              mrIgnore);
    EXPECT_EQ(Ask("Продолжить?", kYesCancel, [](HWND, DriveLog&) { driver::TypeText("Д"); }), mrYes);
    EXPECT_EQ(log.problems, "");
    EXPECT_EQ(beeps, 3);
}

TEST_F(ConfirmDialog, ClickingAButtonChoosesIt) {
    const int result = Ask("Файл занят.", kAbortRetryIgnore, [](HWND dialog, DriveLog& log) {
        const auto buttons = Buttons(dialog);
        // Leaves the callback early without a click; ShowAndDrive then waits, notes the open
        // window and closes it, so the test fails instead of hanging.
        if (buttons.size() != 3) return log.Note("not three buttons");
        driver::Click(buttons[2].window);
    });
    EXPECT_EQ(result, mrIgnore);
    EXPECT_EQ(log.problems, "");
}

TEST_F(ConfirmDialog, LongTextWrapsWithinHalfTheScreen) {
    std::string text;
    // Forty times 15 characters, 606 with the ending, with blanks throughout at which the text can
    // wrap.
    for (int i = 0; i < 40; ++i) text += "Длинный вопрос ";
    text += "конец?";
    RECT textRect{};
    Ask(text, kOkCancel, [&](HWND dialog, DriveLog&) {
        for (const auto& control : driver::ChildControls(dialog)) {
            if (control.className == "Static" && !control.text.empty()) textRect = control.rect;
        }
        driver::PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(log.problems, "");
    EXPECT_LE(textRect.right - textRect.left, GetSystemMetrics(SM_CXSCREEN) / 2);
    EXPECT_GT(textRect.bottom - textRect.top, 40);  // several lines
}

// A window of the program, active when the question is asked.
class ProgramWindow : public driver::TopWindow {
public:
    // Has to be built on the test's thread, because SetActiveWindow and GetActiveWindow work on
    // the calling thread's own windows.
    ProgramWindow() : TopWindow("Программа") {
        SetForegroundWindow(Get());
        SetActiveWindow(Get());
    }
};

TEST_F(ConfirmDialog, OtherWindowsTakeNoInputWhileItIsOpenAndTheOwnerIsActiveAgainAfter) {
    ProgramWindow program;
    // The owner and reactivation checks below mean something only if this window is active before
    // the question.
    ASSERT_EQ(GetActiveWindow(), program.Get());
    // Starts as the wrong answer, so the test also fails if the callback did not run.
    bool enabledWhileOpen = true;
    HWND owner = nullptr;
    Ask("Продолжить?", kYesCancel, [&](HWND dialog, DriveLog&) {
        enabledWhileOpen = IsWindowEnabled(program.Get()) != FALSE;
        owner = GetWindow(dialog, GW_OWNER);
        driver::PressKey(VK_RETURN);
    });
    EXPECT_EQ(log.problems, "");
    EXPECT_FALSE(enabledWhileOpen);
    EXPECT_EQ(owner, program.Get());
    EXPECT_TRUE(IsWindowEnabled(program.Get()));
    EXPECT_EQ(GetActiveWindow(), program.Get());
}

TEST_F(ConfirmDialog, AQuitRequestFromAnotherThreadClosesTheOpenDialogWithCancel) {
    // Taken here because the callback runs on the other thread, where the same call would give
    // that thread's id. WM_QUIT must reach the queue that the dialog's loop is reading.
    const DWORD thread = GetCurrentThreadId();
    const int result = Ask("Продолжить?", kYesCancel, [&](HWND, DriveLog&) { PostThreadMessageW(thread, WM_QUIT, 0, 0); });
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(log.problems, "");
    EXPECT_TRUE(Application.Terminated());
}

// A timer of the program's own thread goes on running inside the dialog's loop and asks to quit.
TEST_F(ConfirmDialog, AQuitRequestOfTheProgramItselfClosesTheOpenDialogWithCancel) {
    // The program's own thread asks to quit once the acting thread has seen the dialog open.
    static std::atomic<bool> dialogSeen;
    // The timer callback is a plain function pointer and can capture nothing, so the flag is
    // static. It keeps its value between runs of the test and is therefore reset each time.
    dialogSeen = false;
    // Without a window the timer belongs to this thread, and its callback runs when the dialog's
    // loop dispatches the message. The system chooses the id, so the callback stops the timer by
    // the id it is given, before it asks to quit, and asks only once.
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR id, DWORD) {
        if (!dialogSeen) return;
        KillTimer(nullptr, id);
        PostQuitMessage(0);
    });
    ASSERT_NE(timer, 0u);
    const int result = Ask("Прервать установку программы?", kOkCancel, [](HWND, DriveLog&) { dialogSeen = true; });
    // Stops the timer if the dialog closed before the callback got to do so; otherwise it is
    // already gone and the call has no effect.
    KillTimer(nullptr, timer);
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(log.problems, "");
    EXPECT_TRUE(Application.Terminated());
}

TEST_F(ConfirmDialog, AfterAQuitRequestItAnswersCancelAtOnceAfterTheBeep) {
    Application.NoteQuit();
    // Called directly, with no second thread, since no window is expected to wait for or to act
    // on.
    EXPECT_EQ(AskUser("Продолжить?", kYesCancel), mrCancel);
    EXPECT_EQ(AskUser("Файл занят.", kAbortRetryIgnore), mrCancel);
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(driver::FindTopWindow(kTitle, GetCurrentProcessId()), nullptr);
}

}  // namespace
