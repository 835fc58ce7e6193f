/*
 * Drives a real window from a second thread through the driver's functions and checks a
 * screenshot's file size. The first test needs two threads: the window's own thread pumps messages
 * while the actor finds the window, types, reads back and clicks. The actor's results are plain
 * variables, so they are checked only after join.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "global/application_win.h"
#include "support/window_driver.h"

namespace {

// A window of this thread with an edit field and a button; the messages are dispatched here
// while a second thread drives it, until that thread is done.
class Form {
public:
    Form() {
        window_ = CreateWindowExW(0, L"#32770", L"Проверка ввода", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                                  100, 100, 360, 160, nullptr, nullptr, nullptr, nullptr);
        edit_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 320, 24,
                                window_, nullptr, nullptr, nullptr);
        button_ = CreateWindowExW(0, L"BUTTON", L"Готово", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 50, 100, 28,
                                  window_, reinterpret_cast<HMENU>(1), nullptr, nullptr);
        SetForegroundWindow(window_);
        SetFocus(edit_);
    }
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    // Destroying the parent destroys the edit field and the button with it.
    ~Form() { DestroyWindow(window_); }

    void PumpUntil(const std::atomic<bool>& done) {
        while (!done) {
            // The 50 ms limit matters at the end: setting done posts no message, so a wait without
            // limit could sleep on after the actor has finished.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                // The click is seen as the message leaves the queue, before dispatch, so the form
                // needs no window procedure of its own to notice it.
                if (message.message == WM_LBUTTONUP && message.hwnd == button_) clicked_ = true;
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
    }

    HWND window_, edit_, button_;
    bool clicked_ = false;
};

TEST(WindowDriver, TypesUnicodeTextReadsItBackAndClicks) {
    Form form;
    std::atomic<bool> done{false};
    std::string typed;
    HWND focused = nullptr;
    std::vector<driver::Control> controls;
    std::thread actor([&] {
        HWND window = driver::WaitForWindow("Проверка ввода", GetCurrentProcessId());
        if (window && driver::BringToFront(window)) {
            focused = driver::WaitForFocus(window);
            driver::TypeText("Путь C:\\Программы");
            typed = driver::WindowText(form.edit_);
            controls = driver::ChildControls(window);
            driver::Click(form.button_);
        }
        // Set outside the if, so that a window that was not found or not brought to the front ends
        // the loop too and the checks below report it.
        done = true;
    });
    // Pumping must come before join: the controls belong to this thread and get their keys and
    // clicks only while it dispatches messages.
    form.PumpUntil(done);
    actor.join();
    EXPECT_EQ(focused, form.edit_);
    EXPECT_EQ(typed, "Путь C:\\Программы");
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[0].className, "Edit");
    EXPECT_EQ(controls[1].className, "Button");
    EXPECT_EQ(controls[1].text, "Готово");
    EXPECT_TRUE(controls[1].visible && controls[1].enabled);
    EXPECT_TRUE(form.clicked_);
}

TEST(WindowDriver, SavesAScreenshotAsA24BitBmp) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + L"driver_screen.bmp";
    std::string narrowPath(path.begin(), path.end());  // the temp path is ASCII here
    driver::SaveScreenshot(narrowPath);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
    const auto width = static_cast<unsigned>(GetSystemMetrics(SM_CXSCREEN));
    const auto height = static_cast<unsigned>(GetSystemMetrics(SM_CYSCREEN));
    // A 24-bit BMP has 54 bytes of headers, then rows padded to a multiple of 4 bytes. A width of
    // 1366 gives 4098 bytes, rounded up to 4100; a width of 1920 gives 5760, which needs no
    // padding.
    EXPECT_EQ(data.nFileSizeLow, 54u + ((width * 3 + 3) & ~3u) * height);
    DeleteFileW(path.c_str());
}

}  // namespace
