#include "engine/staging_win.h"

#include <windows.h>
#include <aclapi.h>
#include <shlobj.h>

#include <string_view>

#include "engine/plain_files_win.h"
#include "engine/temp_file_win.h"
#include "engine/temp_names.h"
#include "engine/test_hooks_win.h"
#include "global/folders_win.h"
#include "global/long_path_win.h"
#include "global/wide_win.h"

namespace {

// Removes a staging folder and the temporary files in it. A record may have been written by
// anyone: only a folder under a staging folder's name, not a link, is touched, and in it only
// files under our temporary names. True when the folder is gone.
bool RemoveStagingFolder(const std::string& staging) {
    const std::size_t slash = staging.rfind('\\');
    if (slash == std::string::npos || !IsStagingFolderName(std::string_view(staging).substr(slash + 1))) return true;
    const std::wstring wide = WidePath(staging);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
    if (RemoveDirectoryW(wide.c_str())) return true;
    ForEachPlainFile(staging, "~*.tmp",
                     [&](const std::string& file) { DeleteFileW(WidePath(staging + "\\" + file).c_str()); });
    return RemoveDirectoryW(wide.c_str()) != 0;
}

// Removes a staging folder this run made, found through its handle where it has one: wherever
// the folder is now (a folder above it may have been moved meanwhile).
bool RemoveMadeFolder(const std::string& staging, UniqueHandle& handle) {
    std::string path = staging;
    if (handle) {
        std::wstring now(32768, L'\0');
        const DWORD length = GetFinalPathNameByHandleW(handle.Get(), now.data(), static_cast<DWORD>(now.size()),
                                                       FILE_NAME_NORMALIZED);
        if (length > 0 && length < now.size()) {
            now.resize(length);
            path = Narrow(now);
        }
        handle.Reset();
    }
    return RemoveStagingFolder(path);
}

// Removes what one record names, and the record when everything is gone. A record another
// program holds open belongs to a run in flight and is left.
void RemoveLeftBy(const std::wstring& record) {
    std::string text;
    {
        UniqueHandle file(CreateFileW(record.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                      nullptr));
        if (!file) return;
        char buffer[4096];
        DWORD read = 0;
        while (text.size() < (1u << 20) && ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
            text.append(buffer, read);
    }
    bool allGone = true;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();  // a line cut short by the kill names nothing made
        else if (!RemoveStagingFolder(text.substr(start, end - start))) allGone = false;
        start = end + 1;
    }
    if (allGone) DeleteFileW(record.c_str());
}

// True when an ACE of the folder passes to the files in it but not to those in its subfolders:
// a file created in a staging folder would miss it.
bool FilesInSubfoldersInheritLess(const std::string& folder) {
    UniqueHandle handle(CreateFileW(WidePath(folder).c_str(), READ_CONTROL,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) return true;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handle.Get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return true;
    bool less = false;
    for (DWORD i = 0; dacl && i < dacl->AceCount && !less; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) continue;
        const BYTE flags = static_cast<const ACE_HEADER*>(ace)->AceFlags;
        less = (flags & OBJECT_INHERIT_ACE) && (flags & NO_PROPAGATE_INHERIT_ACE);
    }
    LocalFree(descriptor);
    return less;
}

}  // namespace

// One file per extraction in flight, a line per staging folder it made.
std::string StagingRecordFolder() {
    if (test_hooks::StagingRecordFolder) return test_hooks::StagingRecordFolder();
    wchar_t data[MAX_PATH];
    if (SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, data) != S_OK) return {};
    return Narrow(data) + "\\Korlund\\Setup\\Staging";
}

void RemoveLeftStaging() {
    const std::string folder = StagingRecordFolder();
    if (folder.empty()) return;
    ForEachPlainFile(folder, "*.run", [&](const std::string& file) { RemoveLeftBy(WidePath(folder + "\\" + file)); });
}

TStaging::TStaging() { RemoveLeftStaging(); }

TStaging::~TStaging() {
    bool allGone = true;
    try {
        for (TMade& made : made_)
            if (!RemoveMadeFolder(made.Path, made.Handle)) allGone = false;
    } catch (...) {
        allGone = false;  // the record stays, and the next run removes what is left
    }
    made_.clear();
    record_.Reset();
    if (allGone && !recordPath_.empty()) DeleteFileW(recordPath_.c_str());
}

const std::string& TStaging::PlaceFor(const std::string& folder) {
    const auto [place, added] = places_.try_emplace(folder, folder);
    if (!added || FilesInSubfoldersInheritLess(folder)) return place->second;
    for (unsigned attempt = 0; attempt < 16; ++attempt) {
        std::string staging = folder + "\\" + StagingFolderName(TempSuffix(attempt));
        // Noted before it is made: a kill in between leaves a line that names nothing.
        if (!Note(staging)) break;
        if (CreateDirectoryW(WidePath(staging).c_str(), nullptr)) {
            made_.push_back({staging, UniqueHandle(CreateFileW(
                                          WidePath(staging).c_str(), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr))});
            place->second = std::move(staging);
            break;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    return place->second;
}

// Appends the folder to the run's record, made at the first call.
bool TStaging::Note(const std::string& staging) {
    if (recordFailed_) return false;
    if (!record_) {
        const std::string folder = StagingRecordFolder();
        if (folder.empty() || !ForceDirectoriesQuiet(folder)) {
            recordFailed_ = true;
            return false;
        }
        for (unsigned attempt = 0; attempt < 16 && !record_; ++attempt) {
            recordPath_ = WidePath(folder + "\\" + StagingFolderName(TempSuffix(attempt)) + ".run");
            record_.Reset(CreateFileW(recordPath_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        }
        if (!record_) {
            recordPath_.clear();
            recordFailed_ = true;
            return false;
        }
    }
    const std::string line = staging + "\n";
    DWORD written = 0;
    return WriteFile(record_.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
           written == line.size();
}
