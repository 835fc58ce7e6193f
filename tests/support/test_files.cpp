/*
 * Lets tests look at what a run left on disk and in the registry, and makes test data for them.
 * The searches for temporary files and staging folders share CollectBelow and differ only in the
 * predicate they pass. StagingRecordsNaming asks the test hook for the key of the records and
 * falls back to a fixed one, so a test with records of its own must have the hook set before the
 * call.
 */
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "engine/handle_files_win.h"
#include "engine/staging_record.h"
#include "engine/test_hooks_win.h"
#include "engine/temp_names.h"
#include "global/handles_win.h"
#include "global/wide_win.h"

namespace {

// Every entry below `folder`, at any depth, that `pick` takes. Listed through a handle that shares
// deleting: a staging folder a run holds refuses an open that does not (FindFirstFileW's, under Wine).
template <class Pick>
void CollectBelow(const std::wstring& folder, std::vector<std::string>& found, const Pick& pick) {
    const UniqueHandle handle = OpenFolderToList(Narrow(folder));
    // A folder that cannot be opened, a missing one included, adds nothing and raises no error.
    if (!handle) return;
    std::vector<std::wstring> subfolders;
    ForEachIn(handle.Get(), [&](const std::wstring& name, DWORD attributes) {
        const bool isFolder = attributes & FILE_ATTRIBUTE_DIRECTORY;
        if (pick(name, isFolder)) found.push_back(Narrow(folder + L"\\" + name));
        if (isFolder) subfolders.push_back(folder + L"\\" + name);
    });
    // Visited once the listing is complete, whether or not pick took the folder itself, so a match
    // inside a match is found too.
    for (const std::wstring& subfolder : subfolders) CollectBelow(subfolder, found, pick);
}

}  // namespace

std::string ReadBytes(const std::string& path) {
    // Sharing for writing lets the file be read while another handle has it open for writing.
    UniqueHandle file(CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        // ADD_FAILURE lets the function go on to return a value; the ASSERT macros return without
        // one and fit only void functions.
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    std::string bytes;
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(file.Get(), chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
    return bytes;
}

// A path that does not exist gives INVALID_FILE_ATTRIBUTES.
DWORD Attributes(const std::string& path) { return GetFileAttributesW(Widen(path).c_str()); }

void SetAttributes(const std::string& path, DWORD attributes) {
    // A failure leaves only this function; the test that called it is marked as failed but runs
    // on.
    ASSERT_TRUE(SetFileAttributesW(Widen(path).c_str(), attributes)) << path;
}

std::vector<std::string> TemporaryFilesBelow(const std::string& folder) {
    std::vector<std::string> found;
    CollectBelow(Widen(folder), found, [](const std::wstring& name, bool isFolder) {
        // Takes ~12.tmp but not 12.tmp. The comparison heeds case, so ~12.TMP is passed over as
        // well.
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
    const std::wstring place = Widen(test_hooks::StagingRecordKey ? test_hooks::StagingRecordKey()
                                                                 : "SOFTWARE\\Korlund\\Setup\\Staging");
    RegKey key;
    // A key that does not exist gives an empty list, the same answer as a key without records.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, place.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, key.Receive()) != ERROR_SUCCESS)
        return found;
    for (DWORD index = 0;; ++index) {
        // Registry key names have at most 255 characters, so the longest fits with its NUL.
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(key.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        RegKey record;
        // Another process can remove a record between its enumeration and this open; such a record
        // is skipped.
        if (RegOpenKeyExW(key.Get(), name, 0, KEY_READ | KEY_WOW64_64KEY, record.Receive()) != ERROR_SUCCESS) continue;
        bool names = false;
        std::vector<BYTE> data(1 << 17);
        for (DWORD value = 0;; ++value) {
            wchar_t valueName[64];
            // Both lengths are set anew for each value, since the call overwrites them with the
            // sizes it found.
            DWORD valueLength = 64;
            DWORD size = static_cast<DWORD>(data.size());
            if (RegEnumValueW(record.Get(), value, valueName, &valueLength, nullptr, nullptr, data.data(), &size) !=
                ERROR_SUCCESS)
                break;
            // Only the first size bytes belong to this value; the rest of the buffer may still
            // hold an earlier one.
            const std::optional<TStagingLine> line =
                DecodeStagingLine(std::string_view(reinterpret_cast<const char*>(data.data()), size));
            // The backslash keeps the folder C:\t\a from matching a path below C:\t\ab. One
            // matching line is enough for the record to count.
            if (line && line->Path.starts_with(folder + "\\")) names = true;
        }
        if (names) found.push_back(Narrow(place) + "\\" + Narrow(name));
    }
    return found;
}

bool UnixSideHidden() {
    const char* hide = std::getenv("INSTALLER_TESTS_HIDE_UNIX_SIDE");
    return hide && std::string(hide) == "1";
}

std::string UnixFileName(const std::string& path) {
    if (UnixSideHidden()) return {};
    using TUnixName = char*(CDECL*)(LPCWSTR);
    // Wine exports this function and Windows does not, so on Windows the lookup gives null and the
    // result is empty.
    const auto convert = reinterpret_cast<TUnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) return {};
    char* unix = convert(Widen(path).c_str());
    if (!unix) return {};
    std::string result(unix);
    // The string was allocated on the process heap for the caller, so it is freed here once it has
    // been copied.
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

std::int64_t FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data)) return -1;
    // The cast comes before the shift, since a 32-bit value cannot be shifted by 32. High 1 and
    // low 5 give 4294967296 + 5 = 4294967301.
    return static_cast<std::int64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

std::string Pattern(std::size_t size, int seed) {
    std::string bytes(size, '\0');
    // With seed 1 the bytes begin 1, 132, 12 (263 % 251). As 251 is prime, the pattern repeats
    // only every 251 bytes, so a shift by a power of two shows. Seeds a multiple of 251 apart,
    // such as 1 and 252, give the same bytes.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed) % 251);
    return bytes;
}

std::string NumberedName(int entry, const char* extension) {
    char name[16];
    // Two digits keep text order equal to number order for entries 0 to 99; e100 would sort before
    // e11. The buffer holds 15 characters and snprintf cuts off the rest, so extensions must be
    // short.
    std::snprintf(name, sizeof name, "e%02d%s", entry, extension);
    return name;
}
