// Runs a modal dialog on the test's thread while a second thread acts on it as a person would.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <string>
#include <thread>

#include "support/window_driver.h"

// What the acting thread saw go wrong; empty when all went as expected.
struct DriveLog {
    std::string problems;
    void Note(const std::string& problem) { problems += problem + "; "; }
};

// Calls `show` (which blocks in a modal loop) while a second thread waits for the top-level window
// titled `title`, waits for its focus, brings it to the front and calls `act`. A window that is
// still open afterwards is closed, so a failing test never hangs.
template <typename Show>
auto ShowAndDrive(const std::string& title, Show show, const std::function<void(HWND, DriveLog&)>& act,
                  DriveLog& log) {
    std::thread actor([&] {
        HWND window = driver::WaitForWindow(title, GetCurrentProcessId());
        if (!window) {
            log.Note("no window titled " + title);
            return;
        }
        if (!driver::WaitForFocus(window)) log.Note("nothing focused");
        if (!driver::BringToFront(window)) log.Note("not in front");
        try {
            act(window, log);
        } catch (const std::exception& error) {
            log.Note(error.what());
        }
        if (!driver::WaitForWindowGone(window, 5000)) {
            log.Note("window still open");
            PostMessageW(window, WM_CLOSE, 0, 0);
        }
    });
    auto result = show();
    actor.join();
    return result;
}
