// Seams of the application layer for the Windows tests and the test builds of the program, in the
// form of global/test_hooks_win.h: each is empty in the program and set only by a test.
#pragma once

#include <windows.h>

#include <functional>

namespace test_hooks {

// Instead of Sleep, the wait of the unattended run before it tries a target that cannot be
// written again (a test runs the thirty tries without their thirty seconds).
extern std::function<void(DWORD milliseconds)> UnattendedRetryWait;

}  // namespace test_hooks
