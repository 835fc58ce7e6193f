// Waiting for a condition that another thread or program brings about, within a bound.
#pragma once

#include <windows.h>

#include <functional>

// Tests `condition` every 10 ms until it holds or `boundMs` have passed; true when it held.
inline bool WaitUntil(const std::function<bool()>& condition, DWORD boundMs) {
    const ULONGLONG end = GetTickCount64() + boundMs;
    for (;;) {
        if (condition()) return true;
        if (GetTickCount64() >= end) return false;
        Sleep(10);
    }
}
