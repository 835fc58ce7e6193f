#include "support/held_file.h"

#include <gtest/gtest.h>

#include "global/wide_win.h"
#include "support/process.h"

namespace {

// The holder lets go by itself after this long, so a test that dies never leaves a file locked.
constexpr DWORD kHoldTimeoutMs = 120000;
constexpr DWORD kStartTimeoutMs = 20000;

}  // namespace

namespace driver {

HeldFile::HeldFile(const std::string& path, TSharing sharing) {
    static int counter = 0;
    const std::wstring tag = L"support_hold_" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++counter);
    const std::wstring readyName = tag + L"_ready";
    const std::wstring releaseName = tag + L"_release";
    ready_.Reset(CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
    release_.Reset(CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str()));
    if (!ready_ || !release_) {
        ADD_FAILURE() << "events not created";
        return;
    }
    std::wstring command = L"\"" + Widen(SiblingPath("hold_file.exe")) + L"\" \"" + Widen(path) + L"\" " +
                           (sharing == TSharing::None ? L"none" : sharing == TSharing::Read ? L"r" : L"rw") + L" " + readyName + L" " + releaseName +
                           L" " + std::to_wstring(kHoldTimeoutMs);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        ADD_FAILURE() << "hold_file.exe not started: " << GetLastError();
        return;
    }
    CloseHandle(info.hThread);
    process_.Reset(info.hProcess);
    const HANDLE waits[] = {ready_.Get(), process_.Get()};
    if (WaitForMultipleObjects(2, waits, FALSE, kStartTimeoutMs) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "hold_file.exe did not take hold of " << path;
        TerminateProcess(process_.Get(), 3);
        process_.Reset();
    }
}

HeldFile::~HeldFile() { Release(); }

void HeldFile::Release() {
    if (!process_) return;
    SetEvent(release_.Get());
    if (WaitForSingleObject(process_.Get(), kStartTimeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(process_.Get(), 3);
        WaitForSingleObject(process_.Get(), kStartTimeoutMs);
        ADD_FAILURE() << "hold_file.exe did not end";
    }
    process_.Reset();
}

}  // namespace driver
