// The paths the test program's own code hands to CreateFileW: its import of the function is
// redirected through a recorder while an object of this class lives. The calls go on unchanged.
// One object at a time.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

class TRecordedFileCalls {
public:
    TRecordedFileCalls();
    TRecordedFileCalls(const TRecordedFileCalls&) = delete;
    TRecordedFileCalls& operator=(const TRecordedFileCalls&) = delete;
    ~TRecordedFileCalls();

    // False when the program has no import of CreateFileW to redirect.
    bool Recording() const { return slot_ != nullptr; }
    // In the order of the calls (worker threads call too), as UTF-8.
    std::vector<std::string> Paths();

private:
    static HANDLE WINAPI Record(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                               DWORD disposition, DWORD flags, HANDLE templateFile);

    ULONG_PTR* slot_ = nullptr;
    decltype(&CreateFileW) original_ = nullptr;
    std::mutex lock_;
    std::vector<std::wstring> paths_;
};
