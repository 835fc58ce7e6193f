// The discovery error box, read back from the real window as a screen reader would.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/discovery_win.h"
#include "support/box_reader.h"
#include "support/window_driver.h"

namespace {

TEST(DiscoveryErrorBox, ShowsTheMessageAsItIs) {
    driver::TBox seen;
    std::atomic<bool> found = false;
    // The box is modal on this thread; another one reads it and presses OK. It gives up after
    // 20 s, which fails the test instead of hanging it only when no box ever appears.
    std::thread watcher([&] {
        const HWND box = driver::WaitForWindow("Установка обновлений", GetCurrentProcessId(), 20000);
        if (!box || !driver::WaitForBoxReady(box)) return;
        seen = driver::ReadBox(box);
        found = true;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    ShowDiscoveryError("Invalid data type for 'InstallLocation'");
    watcher.join();

    ASSERT_TRUE(found);
    EXPECT_EQ(seen.Title, "Установка обновлений");
    EXPECT_EQ(seen.Owner, nullptr);
    EXPECT_EQ(seen.Buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(seen.Message, "Invalid data type for 'InstallLocation'");
    EXPECT_EQ(seen.Icon, LoadIconW(nullptr, IDI_ERROR));
}

}  // namespace
