// Keeps the records of runs in flight (engine/staging_records_win.h) of this test, and of the helper
// programs it starts, under a registry key of its own: the extractions of other tests on the
// machine remove what a killed run left, and would do it before the test has looked.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

#include "engine/test_hooks_win.h"
#include "global/wide_win.h"

// The variable through which a helper program learns the key (tests/helpers/slow_extract.cpp
// reads it).
inline constexpr wchar_t kPrivateRecordsVariable[] = L"TEST_STAGING_RECORDS";

class TPrivateRecords {
public:
    // A key of its own for the test that works in `folder` (a temporary folder of its own).
    explicit TPrivateRecords(const std::string& folder) : test_(TestKey(folder)) {
        const std::string key = test_ + "\\Staging";
        SetEnvironmentVariableW(kPrivateRecordsVariable, Widen(key).c_str());
        test_hooks::StagingRecordKey = [key] { return key; };
    }
    TPrivateRecords(const TPrivateRecords&) = delete;
    TPrivateRecords& operator=(const TPrivateRecords&) = delete;
    ~TPrivateRecords() {
        SetEnvironmentVariableW(kPrivateRecordsVariable, nullptr);
        test_hooks::StagingRecordKey = nullptr;
        Clear();
    }
    // The key of the test's records.
    std::string Key() const { return test_ + "\\Staging"; }
    // Removes the test's records, whatever they name.
    void Clear() const { RegDeleteTreeW(HKEY_LOCAL_MACHINE, Widen(test_).c_str()); }

private:
    static std::string TestKey(const std::string& folder) {
        unsigned hash = 2166136261u;
        for (const char c : folder) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        char name[64];
        std::snprintf(name, sizeof name, "SOFTWARE\\KorlundTests\\%08x-%lu", hash, GetCurrentProcessId());
        return name;
    }
    std::string test_;
};
