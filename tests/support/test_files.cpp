#include "support/test_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "engine/staging_win.h"
#include "engine/temp_names.h"
#include "global/handles_win.h"
#include "global/wide_win.h"

namespace {

// Every entry below `folder`, at any depth, that `pick` takes.
template <class Pick>
void CollectBelow(const std::wstring& folder, std::vector<std::string>& found, const Pick& pick) {
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return;
    FindHandle owner(search);
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        const bool isFolder = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        if (pick(name, isFolder)) found.push_back(Narrow(folder + L"\\" + name));
        if (isFolder) CollectBelow(folder + L"\\" + name, found, pick);
    } while (FindNextFileW(search, &data));
}

}  // namespace

std::string ReadBytes(const std::string& path) {
    UniqueHandle file(CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    std::string bytes;
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(file.Get(), chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
    return bytes;
}

DWORD Attributes(const std::string& path) { return GetFileAttributesW(Widen(path).c_str()); }

void SetAttributes(const std::string& path, DWORD attributes) {
    ASSERT_TRUE(SetFileAttributesW(Widen(path).c_str(), attributes)) << path;
}

std::vector<std::string> TemporaryFilesBelow(const std::string& folder) {
    std::vector<std::string> found;
    CollectBelow(Widen(folder), found, [](const std::wstring& name, bool isFolder) {
        return !isFolder && name.front() == L'~' && name.size() > 4 && name.ends_with(L".tmp");
    });
    return found;
}

std::vector<std::string> StagingFoldersBelow(const std::string& folder) {
    std::vector<std::string> found;
    CollectBelow(Widen(folder), found,
                 [](const std::wstring& name, bool isFolder) { return isFolder && IsStagingFolderName(Narrow(name)); });
    return found;
}

std::vector<std::string> StagingRecordsNaming(const std::string& folder) {
    std::vector<std::string> found;
    const std::string records = StagingRecordFolder();
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(Widen(records + "\\*.run").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return found;
    FindHandle owner(search);
    do {
        const std::string path = records + "\\" + Narrow(data.cFileName);
        // A record held open by a run in flight cannot be read, and is not this test's.
        UniqueHandle file(CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) continue;
        std::string text;
        char chunk[4096];
        DWORD got = 0;
        while (ReadFile(file.Get(), chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
        if (text.find(folder + "\\") != std::string::npos) found.push_back(path);
    } while (FindNextFileW(search, &data));
    return found;
}

bool UnixSideHidden() {
    const char* hide = std::getenv("INSTALLER_TESTS_HIDE_UNIX_SIDE");
    return hide && std::string(hide) == "1";
}

std::string UnixFileName(const std::string& path) {
    if (UnixSideHidden()) return {};
    using TUnixName = char*(CDECL*)(LPCWSTR);
    const auto convert = reinterpret_cast<TUnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) return {};
    char* unix = convert(Widen(path).c_str());
    if (!unix) return {};
    std::string result(unix);
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

std::int64_t FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data)) return -1;
    return static_cast<std::int64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

std::string Pattern(std::size_t size, int seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed) % 251);
    return bytes;
}

std::string NumberedName(int entry, const char* extension) {
    char name[16];
    std::snprintf(name, sizeof name, "e%02d%s", entry, extension);
    return name;
}
