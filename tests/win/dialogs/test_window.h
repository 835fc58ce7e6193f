// A window of the test program whose procedure runs a handler per message through the catch
// point, as the program's windows do.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "global/application_win.h"

class TestWindow {
public:
    using Handler = std::function<void(UINT message)>;

    explicit TestWindow(Handler handler, bool visible = false);
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    ~TestWindow();

    HWND Get() const { return window_; }
    void Post(UINT message) const { PostMessageW(window_, message, 0, 0); }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    Handler handler_;
    HWND window_ = nullptr;
};

// Drains what earlier tests may have left in the thread's queue, without dispatching it.
void ClearQueue();
