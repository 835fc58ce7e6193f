// The system's critical-error boxes (a drive without a medium) stay away while this lives: the
// process's error mode is exactly SEM_FAILCRITICALERRORS, and the previous mode comes back however
// the scope ends.
#pragma once

#include <windows.h>

class QuietErrorMode {
public:
    QuietErrorMode() : previous_(SetErrorMode(SEM_FAILCRITICALERRORS)) {}
    QuietErrorMode(const QuietErrorMode&) = delete;
    QuietErrorMode& operator=(const QuietErrorMode&) = delete;
    ~QuietErrorMode() { SetErrorMode(previous_); }

private:
    UINT previous_;
};
