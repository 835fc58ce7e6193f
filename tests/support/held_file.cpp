/*
 * Keeps a file in use through a separate process and ends that process on release. An image whose
 * name ends in ".exe" is a copied program that runs itself; in the other cases hold_file.exe is
 * started with the names of two events, one awaited here and one set on release. process_ is empty
 * before a holder starts and after it is released, and Holding and Release go by that. A failed
 * start is reported to the test, not thrown, and leaves Holding false.
 */
#include "support/held_file.h"

#include <gtest/gtest.h>

#include "global/wide_win.h"
#include "support/process.h"
#include "support/wait_until.h"

namespace {

// The holder lets go by itself after this long, so a test that dies never leaves a file locked.
constexpr DWORD kHoldTimeoutMs = 120000;
// Bounds the wait for a holder to take the file and also each wait for it to end.
constexpr DWORD kStartTimeoutMs = 20000;

// The file mapped as an image once a write open of it is refused.
bool MappedAsImage(const std::string& path) {
    const UniqueHandle file(CreateFileW(Widen(path).c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    // Only a sharing violation counts. Any other failure, such as a missing file, reads as not yet
    // mapped, and StartProgram goes on waiting.
    return !file && GetLastError() == ERROR_SHARING_VIOLATION;
}

std::wstring HolderMode(driver::HeldFile::TSharing sharing) {
    switch (sharing) {
        case driver::HeldFile::TSharing::None: return L"none";
        case driver::HeldFile::TSharing::Read: return L"r";
        case driver::HeldFile::TSharing::ReadWrite: return L"rw";
        case driver::HeldFile::TSharing::Image: break;
    }
    return L"image";
}

}  // namespace

namespace driver {

void HeldFile::StartProgram(const std::string& path) {
    // The quotes keep a path with spaces in one piece. CreateProcessW may write to its command
    // line, so the text lives in a string that can be changed.
    std::wstring command = L"\"" + Widen(path) + L"\" " + std::to_wstring(kHoldTimeoutMs) + L" 0";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        ADD_FAILURE() << path << " not started: " << GetLastError();
        return;
    }
    CloseHandle(info.hThread);
    process_.Reset(info.hProcess);
    // Set before the wait, so that the Release below ends the process directly; no release event
    // exists on this path.
    started_ = true;
    if (!WaitUntil([&] { return MappedAsImage(path); }, kStartTimeoutMs)) {
        ADD_FAILURE() << path << " was not mapped as the image of its process";
        Release();
    }
}

HeldFile::HeldFile(const std::string& path, TSharing sharing) {
    if (sharing == TSharing::Image) {
        // Compares the last four characters without regard to case, so "App.EXE" is a program too.
        const bool program = path.size() > 4 && _stricmp(path.c_str() + path.size() - 4, ".exe") == 0;
        const std::string image = SiblingPath(program ? "wait_and_exit.exe" : "planted.dll");
        if (!CopyFileW(Widen(image).c_str(), Widen(path).c_str(), FALSE)) {
            ADD_FAILURE() << image << " not copied to " << path << ": " << GetLastError();
            return;
        }
        // A program holds its image by running. A DLL cannot run by itself, so it goes on to
        // hold_file.exe below, with the mode "image".
        if (program) {
            StartProgram(path);
            return;
        }
    }
    // The process id and the counter keep the event names apart, between test programs running at
    // once and between holders in one: the second holder of process 1234 waits for
    // support_hold_1234_2_ready.
    static int counter = 0;
    const std::wstring tag = L"support_hold_" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++counter);
    const std::wstring readyName = tag + L"_ready";
    const std::wstring releaseName = tag + L"_release";
    // Both events are manual-reset and start unset. Once set they stay set, so it does not matter
    // which side gets to its wait first.
    ready_.Reset(CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
    release_.Reset(CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str()));
    if (!ready_ || !release_) {
        ADD_FAILURE() << "events not created";
        return;
    }
    std::wstring command = L"\"" + Widen(SiblingPath("hold_file.exe")) + L"\" \"" + Widen(path) + L"\" " +
                           HolderMode(sharing) + L" " + readyName + L" " + releaseName +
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
    // The process is watched as well, so a holder that ends early fails the test at once instead
    // of after the full timeout.
    const HANDLE waits[] = {ready_.Get(), process_.Get()};
    if (WaitForMultipleObjects(2, waits, FALSE, kStartTimeoutMs) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "hold_file.exe did not take hold of " << path;
        TerminateProcess(process_.Get(), 3);
        process_.Reset();
    }
}

HeldFile::~HeldFile() { Release(); }

void HeldFile::Release() {
    // Nothing was held or it was released before, so the destructor may follow an explicit
    // Release.
    if (!process_) return;
    if (started_) {
        TerminateProcess(process_.Get(), 0);
        // TerminateProcess can return before the process is gone, and the file stays mapped until
        // then, hence the wait.
        WaitForSingleObject(process_.Get(), kStartTimeoutMs);
        process_.Reset();
        return;
    }
    SetEvent(release_.Get());
    if (WaitForSingleObject(process_.Get(), kStartTimeoutMs) != WAIT_OBJECT_0) {
        // A holder that ignores the event is ended by force, so that it does not keep the file for
        // later tests; the test still fails.
        TerminateProcess(process_.Get(), 3);
        WaitForSingleObject(process_.Get(), kStartTimeoutMs);
        ADD_FAILURE() << "hold_file.exe did not end";
    }
    process_.Reset();
}

}  // namespace driver
