/*
 * Polls a condition while a process runs, kills the process once the condition holds, and names in
 * the result what went wrong.
 */
#include "support/kill_once_begun.h"

::testing::AssertionResult KillOnceBegun(driver::ChildProcess& process, const std::function<bool()>& begun,
                                         DWORD boundMs) {
    bool seen = false;
    const ULONGLONG start = GetTickCount64();
    while (!seen && GetTickCount64() - start < boundMs && !process.WaitForExit(0)) {
        seen = begun();
        if (!seen) Sleep(10);
    }
    // Asked again, and before `seen`, because the process may have ended since the last poll; a
    // kill would then interrupt nothing.
    if (process.WaitForExit(0))
        return ::testing::AssertionFailure() << "it ended before the kill, status " << process.ExitCode();
    if (!seen) return ::testing::AssertionFailure() << "its work had not begun after " << boundMs << " ms";
    process.Kill();
    if (!process.WaitForExit(boundMs)) return ::testing::AssertionFailure() << "it outlived the kill";
    return ::testing::AssertionSuccess();
}
