// Kills a helper process in the middle of its work: once the test sees the work has begun (a
// temporary file grows, a target's first bytes are new), never at a guessed time.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

#include "support/process.h"

// Polls `begun` while `process` runs, for at most `boundMs`; once it holds, kills the process and
// waits for it to be gone. Fails when the process ended first, `begun` never held, or the process
// outlived the kill.
::testing::AssertionResult KillOnceBegun(driver::ChildProcess& process, const std::function<bool()>& begun,
                                         DWORD boundMs);
