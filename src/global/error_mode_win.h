// The system's critical-error boxes (a drive without a medium) stay away from this thread while
// this lives: the thread's error mode is exactly SEM_FAILCRITICALERRORS, and its previous mode
// comes back however the scope ends. The process's mode, which other threads share, is not
// touched: two threads saving and restoring it at once would cross their saved values.
#pragma once

#include <windows.h>

class QuietErrorMode {
public:
    QuietErrorMode() { SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previous_); }
    QuietErrorMode(const QuietErrorMode&) = delete;
    QuietErrorMode& operator=(const QuietErrorMode&) = delete;
    ~QuietErrorMode() { SetThreadErrorMode(previous_, nullptr); }

private:
    DWORD previous_ = 0;
};
