// The discovery error box, read back from the real window as a screen reader would.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/discovery_win.h"
#include "global/wide_win.h"

namespace {

std::string ClassOf(HWND window) {
    wchar_t name[64]{};
    GetClassNameW(window, name, 64);
    return Narrow(name);
}

std::string TextOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return Narrow(text);
}

struct TSeenBox {
    std::string Caption;
    bool HasOwner = true;
    std::vector<std::string> Buttons;
    std::vector<std::string> Statics;
    bool StopIcon = false;
};

HWND FindDialogOfThisProcess() {
    struct TSearch {
        HWND Found = nullptr;
    } search;
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process != GetCurrentProcessId() || !IsWindowVisible(window) || ClassOf(window) != "#32770") return TRUE;
            reinterpret_cast<TSearch*>(parameter)->Found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

TSeenBox Read(HWND box) {
    TSeenBox seen;
    seen.Caption = TextOf(box);
    seen.HasOwner = GetWindow(box, GW_OWNER) != nullptr;
    const HICON stop = LoadIconW(nullptr, IDI_ERROR);
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        const std::string kind = ClassOf(child);
        if (kind == "Button") {
            seen.Buttons.push_back(TextOf(child));
        } else if (kind == "Static") {
            if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                seen.StopIcon = seen.StopIcon || reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0)) == stop;
            } else {
                seen.Statics.push_back(TextOf(child));
            }
        }
    }
    return seen;
}

TEST(DiscoveryErrorBox, ShowsTheMessageAsItIs) {
    TSeenBox seen;
    std::atomic<bool> found = false;
    // The box is modal on this thread; another one reads it and presses OK. It gives up after
    // 20 s, which fails the test instead of hanging it only when no box ever appears.
    std::thread watcher([&] {
        for (int attempt = 0; attempt < 400; ++attempt) {
            if (HWND box = FindDialogOfThisProcess()) {
                Sleep(100);  // let the box finish laying out its controls
                seen = Read(box);
                found = true;
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                return;
            }
            Sleep(50);
        }
    });
    ShowDiscoveryError("Invalid data type for 'InstallLocation'");
    watcher.join();

    ASSERT_TRUE(found);
    EXPECT_EQ(seen.Caption, "Установка обновлений");
    EXPECT_FALSE(seen.HasOwner);
    EXPECT_EQ(seen.Buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(seen.Statics, std::vector<std::string>{"Invalid data type for 'InstallLocation'"});
    EXPECT_TRUE(seen.StopIcon);
}

}  // namespace
