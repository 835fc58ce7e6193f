// Seams for the Windows tests: each is empty in the program and set only by a test, to watch or
// disturb a routine at a moment it cannot reach from outside.
#pragma once

#include <functional>

namespace test_hooks {

// Runs inside DirExistsQuiet and FileExistsQuiet while their error mode is in force.
extern std::function<void()> WhileErrorModeQuiet;
// Runs in ReadRegistryText between the size query and the read, so a test can change the value.
extern std::function<void()> BetweenSizeAndRead;
// Runs in the extraction before each entry is begun, with the call that processes the window's
// pending messages: a test build of the program holds the run there while the window stays alive.
extern std::function<void(const std::function<void()>& processMessages)> BeforeEntry;

}  // namespace test_hooks
