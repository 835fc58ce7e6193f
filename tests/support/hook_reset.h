// Clears a test hook (src/global/test_hooks_win.h) when the test ends, however it ends.
#pragma once

#include <functional>

struct HookReset {
    std::function<void()>& hook;
    ~HookReset() { hook = nullptr; }
};
