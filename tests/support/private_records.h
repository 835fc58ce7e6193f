// Keeps the records of runs in flight (engine/staging_win.h) of this test, and of the helper
// programs it starts, in a folder of its own: the extractions of other tests on the machine
// remove what a killed run left, and would do it before the test has looked.
#pragma once

#include <windows.h>

#include <string>

#include "engine/test_hooks_win.h"
#include "global/wide_win.h"

// The variable through which a helper program learns the folder (tests/helpers/slow_extract.cpp
// reads it).
inline constexpr wchar_t kPrivateRecordsVariable[] = L"TEST_STAGING_RECORDS";

class TPrivateRecords {
public:
    explicit TPrivateRecords(std::string folder) {
        SetEnvironmentVariableW(kPrivateRecordsVariable, Widen(folder).c_str());
        test_hooks::StagingRecordFolder = [folder] { return folder; };
    }
    TPrivateRecords(const TPrivateRecords&) = delete;
    TPrivateRecords& operator=(const TPrivateRecords&) = delete;
    ~TPrivateRecords() {
        SetEnvironmentVariableW(kPrivateRecordsVariable, nullptr);
        test_hooks::StagingRecordFolder = nullptr;
    }
};
