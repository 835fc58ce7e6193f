// Seams of the routines unit for the Windows tests: each is empty in the program and set only by a
// test (which clears it again with HookReset, tests/support/hook_reset.h), to watch or disturb a
// routine at a moment it cannot reach from outside. The engine's seams are in
// engine/test_hooks_win.h, in the same form.
#pragma once

#include <functional>

namespace test_hooks {

// Runs inside DirExistsQuiet and FileExistsQuiet while their error mode is in force.
extern std::function<void()> WhileErrorModeQuiet;
// Runs in ReadRegistryText between the size query and the read, so a test can change the value.
extern std::function<void()> BetweenSizeAndRead;
// Runs in AskUser instead of its beep (tests count beeps).
extern std::function<void()> InsteadOfBeep;

}  // namespace test_hooks
