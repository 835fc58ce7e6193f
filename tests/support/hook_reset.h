// Clears a test hook (src/global/test_hooks_win.h, src/engine/test_hooks_win.h) when the test
// ends, however it ends.
#pragma once

#include <functional>

template <class Signature>
struct HookReset {
    std::function<Signature>& hook;
    ~HookReset() { hook = nullptr; }
};
template <class Signature>
HookReset(std::function<Signature>&) -> HookReset<Signature>;
