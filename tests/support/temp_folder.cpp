/*
 * Creates a uniquely named folder for a test, writes test files and deletes whole trees. The
 * TempFolder constructor either ends with a folder it created itself or throws. Its destructor
 * hands the path to RemoveTree, which empties subfolders before their parents and passes over what
 * it cannot delete.
 */
#include "support/temp_folder.h"

#include <windows.h>

#include "global/handles_win.h"
#include "global/wide_win.h"
#include "global/win_error_win.h"

namespace {

void RemoveTreeW(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    {
        const std::wstring pattern = folder + L"\\*";
        HANDLE raw = FindFirstFileW(pattern.c_str(), &data);
        // Closes the search at the end of the inner block, before RemoveDirectoryW: an open search
        // handle would keep the folder from going.
        const FindHandle search(raw);
        if (search) {
            do {
                const std::wstring name = data.cFileName;
                // Following these two would lead back into the folder itself and up into its
                // parent. The continue still reaches FindNextFileW in the loop condition.
                if (name == L"." || name == L"..") continue;
                const std::wstring path = folder + L"\\" + name;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    RemoveTreeW(path);
                } else {
                    // DeleteFileW refuses a read-only file, so the attributes are cleared first.
                    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileW(path.c_str());
                }
            } while (FindNextFileW(raw, &data));
        }
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

TempFolder::TempFolder() {
    wchar_t base[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, base);
    // A result above MAX_PATH is the size the path would need; no path was written then.
    if (length == 0 || length > MAX_PATH) RaiseLastError("GetTempPathW");
    for (unsigned attempt = 0;; ++attempt) {
        // The temporary path already ends with a backslash. Two folders asked for in one tick
        // differ by attempt: the second finds the name with -0 taken and gets -1.
        const std::wstring candidate = std::wstring(base, length) + L"routines-test-" +
                                       std::to_wstring(GetCurrentProcessId()) + L"-" +
                                       std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(attempt);
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            path_ = Narrow(candidate);
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) RaiseLastError("CreateDirectoryW");
    }
}

TempFolder::~TempFolder() { RemoveTree(path_); }

void RemoveTree(const std::string& folder) { RemoveTreeW(Widen(folder)); }

void WriteTestFile(const std::string& path, const std::string& content) {
    const UniqueHandle file(CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) RaiseLastError("CreateFileW " + path);
    DWORD written = 0;
    // WriteFile takes a 32-bit length. The cast would cut a longer one, and the comparison with
    // content.size() turns that into a throw.
    if (!WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr) ||
        written != content.size())
        RaiseLastError("WriteFile " + path);
}
