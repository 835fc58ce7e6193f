// Makes a folder the process's current folder for a test, and puts the previous one back when the
// test ends, however it ends.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "global/wide_win.h"

class TCurrentFolder {
public:
    explicit TCurrentFolder(const std::string& folder) {
        wchar_t previous[MAX_PATH + 1];
        const DWORD length = GetCurrentDirectoryW(MAX_PATH + 1, previous);
        previous_.assign(previous, length <= MAX_PATH ? length : 0);
        EXPECT_TRUE(SetCurrentDirectoryW(Widen(folder).c_str())) << folder;
    }
    TCurrentFolder(const TCurrentFolder&) = delete;
    TCurrentFolder& operator=(const TCurrentFolder&) = delete;
    ~TCurrentFolder() {
        if (!previous_.empty()) SetCurrentDirectoryW(previous_.c_str());
    }

private:
    std::wstring previous_;
};
