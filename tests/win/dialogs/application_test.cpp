/*
 * Tests the application object's message processing, main loop, message filter and error box with
 * windows on the test's own thread. Application is shared by the tests, so the fixture resets it
 * and clears the queue before and after each one; a leftover message or quit request would disturb
 * the next. A typical test posts WM_APP messages to a TestWindow whose handler records or acts,
 * pumps them with ProcessMessages or Run, and compares what arrived. Tests of Run add a Watchdog
 * against an endless wait, and tests of the error box read and close it through ShowAndDrive.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "drive_dialog.h"
#include "global/application_win.h"
#include "global/dialogs_win.h"
#include "global/dialog_buttons.h"
#include "global/test_hooks_win.h"
#include "global/ui_texts.h"
#include "support/box_reader.h"
#include "support/window_driver.h"
#include "test_window.h"

namespace {

const std::string kAppTitle(texts::kAppTitle);

class ApplicationTest : public testing::Test {
protected:
    void SetUp() override {
        ClearQueue();
        Application.SetTitle(kAppTitle);
        Application.SetMainWindow(nullptr);
        Application.SetMessageFilter(nullptr);
        test_hooks::InsteadOfBeep = [] {};
    }
    void TearDown() override {
        // A test's filter may refer to that test's local variables, which are gone by now, so it
        // is taken out before anything else here.
        Application.SetMessageFilter(nullptr);
        Application.SetMainWindow(nullptr);
        // Several tests end with Terminated() true, which must not carry over into the next one.
        Application.ForgetQuitForTests();
        test_hooks::InsteadOfBeep = nullptr;
        ClearQueue();
    }

    // Ends a main loop that would otherwise wait forever, and says so.
    class Watchdog {
    public:
        // A timer without a window posts to this thread's queue, so Fire runs on the same thread
        // and only while messages are being dispatched. The flag is cleared because it is static
        // and may still be set by an earlier watchdog.
        Watchdog() : timer_(SetTimer(nullptr, 0, 5000, Fire)) { fired_ = false; }
        Watchdog(const Watchdog&) = delete;
        Watchdog& operator=(const Watchdog&) = delete;
        ~Watchdog() { KillTimer(nullptr, timer_); }
        bool Fired() const { return fired_; }

    private:
        static void CALLBACK Fire(HWND, UINT, UINT_PTR id, DWORD) {
            // Timers of this kind repeat, so it is stopped at its first tick to give one quit
            // request only.
            KillTimer(nullptr, id);
            fired_ = true;
            PostQuitMessage(0);
        }
        // The timer callback receives no pointer to the object, hence the static flag; only one
        // watchdog may be in use at a time.
        static inline bool fired_ = false;
        UINT_PTR timer_;
    };

    DriveLog log;
};

TEST_F(ApplicationTest, ProcessMessagesDispatchesWhatIsQueuedAndReturns) {
    int handled = 0;
    TestWindow window([&](UINT) { ++handled; });
    window.Post(WM_APP);
    window.Post(WM_APP);
    window.Post(WM_APP);
    Application.ProcessMessages();
    EXPECT_EQ(handled, 3);
    // With nothing queued it returns at once instead of waiting.
    Application.ProcessMessages();
    EXPECT_EQ(handled, 3);
    EXPECT_FALSE(Application.Terminated());
}

TEST_F(ApplicationTest, ProcessMessagesRecordsAQuitRequestAndGoesOn) {
    std::vector<int> handled;
    TestWindow window([&](UINT message) { handled.push_back(static_cast<int>(message - WM_APP)); });
    window.Post(WM_APP);
    PostQuitMessage(0);
    window.Post(WM_APP + 1);
    Application.ProcessMessages();
    EXPECT_EQ(handled, (std::vector<int>{0, 1}));
    // The quit message has left the queue by now, so this flag is what still tells a main loop to
    // end.
    EXPECT_TRUE(Application.Terminated());
}

TEST_F(ApplicationTest, RunEndsWhenAHandlerAsksToQuit) {
    Watchdog watchdog;
    TestWindow window([&](UINT) { Application.Terminate(); });
    window.Post(WM_APP);
    Application.Run();
    // The watchdog also ends Run with a quit request, so Terminated() alone would prove nothing.
    // Fired() tells whether the loop ended by itself or was cut off after five seconds.
    EXPECT_FALSE(watchdog.Fired());
    EXPECT_TRUE(Application.Terminated());
}

// The quit request was taken from the queue by a processing of pending messages inside a handler:
// the main loop must not wait for another one.
TEST_F(ApplicationTest, RunEndsWhenANestedProcessingSawTheQuitRequest) {
    Watchdog watchdog;
    int handled = 0;
    TestWindow window([&](UINT) {
        ++handled;
        PostQuitMessage(0);
        Application.ProcessMessages();
    });
    window.Post(WM_APP);
    Application.Run();
    EXPECT_FALSE(watchdog.Fired());
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(Application.Terminated());
}

TEST_F(ApplicationTest, RunEndsWhenAConfirmationDialogSawTheQuitRequest) {
    Watchdog watchdog;
    int answer = 0;
    TestWindow window([&](UINT) {
        // AskUser blocks this handler, so the quit request has to come from a timer that the
        // dialog's own message loop dispatches. The 300 ms give the dialog time to open.
        SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            PostQuitMessage(0);
        });
        answer = AskUser("Прервать установку программы?", mbOK | mbCancel);
    });
    window.Post(WM_APP);
    Application.Run();
    EXPECT_FALSE(watchdog.Fired());
    // Nobody presses a button here: the quit request itself must close the dialog, and that counts
    // as Cancel.
    EXPECT_EQ(answer, mrCancel);
    EXPECT_TRUE(Application.Terminated());
}

TEST_F(ApplicationTest, TheMessageFilterSeesMessagesFirstAndMayKeepThemFromTheWindow) {
    std::vector<UINT> filtered;
    std::vector<UINT> handled;
    TestWindow window([&](UINT message) { handled.push_back(message); });
    Application.SetMessageFilter([&](MSG& message) {
        // Messages for other windows pass through unrecorded, so that the lists below can be
        // compared exactly.
        if (message.hwnd != window.Get()) return false;
        filtered.push_back(message.message);
        // True keeps the message from the window: WM_APP + 1 appears in `filtered` but not in
        // `handled`.
        return message.message == WM_APP + 1;
    });
    window.Post(WM_APP);
    window.Post(WM_APP + 1);
    window.Post(WM_APP + 2);
    Application.ProcessMessages();
    EXPECT_EQ(filtered, (std::vector<UINT>{WM_APP, WM_APP + 1, WM_APP + 2}));
    EXPECT_EQ(handled, (std::vector<UINT>{WM_APP, WM_APP + 2}));
}

// What the application error box shows, read from its controls; Enter closes it.
struct ErrorBox {
    std::string title;
    std::string text;
    std::vector<std::string> buttons;
    HWND owner = nullptr;
};

// Everything is read before Enter is sent, because closing the box destroys its controls. An empty
// `screenshot` means that no picture is taken.
void ReadAndClose(HWND box, ErrorBox& seen, const std::string& screenshot = {}) {
    const driver::TBox read = driver::ReadBox(box);
    seen.title = read.Title;
    seen.owner = read.Owner;
    seen.buttons = read.Buttons;
    seen.text = read.Message;
    if (!screenshot.empty()) {
        driver::WaitForPainted(box);
        driver::SaveScreenshot(driver::ScreenshotFolder() + screenshot, box);
    }
    driver::PressKey(VK_RETURN);
}

TEST_F(ApplicationTest, AnEscapedErrorIsShownInTheApplicationErrorBoxAndProcessingGoesOn) {
    std::vector<int> handled;
    TestWindow window([&](UINT message) {
        handled.push_back(static_cast<int>(message - WM_APP));
        // Only the first message throws; the second is already queued and must still be handled,
        // exactly once.
        if (message == WM_APP) throw std::runtime_error("Нет доступа к файлу");
    });
    window.Post(WM_APP);
    window.Post(WM_APP + 1);
    ErrorBox seen;
    ShowAndDrive(
        kAppTitle, [] { Application.ProcessMessages(); return 0; },
        [&](HWND box, DriveLog&) { ReadAndClose(box, seen, "application_error_box.bmp"); }, log);
    EXPECT_EQ(log.problems, "");
    EXPECT_EQ(seen.title, kAppTitle);
    // The thrown text has no full stop; the box adds it.
    EXPECT_EQ(seen.text, "Нет доступа к файлу.");
    EXPECT_EQ(seen.buttons, (std::vector<std::string>{"OK"}));
    EXPECT_EQ(handled, (std::vector<int>{0, 1}));
}

TEST_F(ApplicationTest, TheErrorBoxIsOwnedByTheMainWindowAndDisablesTheOthers) {
    TestWindow main([](UINT) {}, true);
    TestWindow other([](UINT) {}, true);
    Application.SetMainWindow(main.Get());
    // Both flags start as true, so the test fails if the box is never reached.
    bool otherEnabled = true;
    bool mainEnabled = true;
    ErrorBox seen;
    ShowAndDrive(
        kAppTitle,
        [] {
            Application.Guard([] { throw std::runtime_error("Invalid data type for 'InstallLocation'"); });
            return 0;
        },
        [&](HWND box, DriveLog&) {
            otherEnabled = IsWindowEnabled(other.Get()) != FALSE;
            mainEnabled = IsWindowEnabled(main.Get()) != FALSE;
            ReadAndClose(box, seen);
        },
        log);
    EXPECT_EQ(log.problems, "");
    EXPECT_EQ(seen.owner, main.Get());
    // This text ends in a quote mark and is shown just as thrown, without an added full stop.
    EXPECT_EQ(seen.text, "Invalid data type for 'InstallLocation'");
    EXPECT_FALSE(otherEnabled);
    EXPECT_FALSE(mainEnabled);
    // Disabling lasts only as long as the box: once it is closed, both windows must take input
    // again.
    EXPECT_TRUE(IsWindowEnabled(other.Get()));
    EXPECT_TRUE(IsWindowEnabled(main.Get()));
}

TEST_F(ApplicationTest, AnErrorThatIsNoStandardExceptionIsShownToo) {
    ErrorBox seen;
    ShowAndDrive(
        kAppTitle, [] { Application.Guard([] { throw 42; }); return 0; },
        [&](HWND box, DriveLog&) { ReadAndClose(box, seen); }, log);
    EXPECT_EQ(log.problems, "");
    EXPECT_EQ(seen.text, std::string(texts::kUnknownError) + ".");
}

}  // namespace
