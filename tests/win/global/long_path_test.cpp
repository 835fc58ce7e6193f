#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "global/folders_win.h"
#include "global/long_path_win.h"
#include "global/wide_win.h"
#include "support/current_folder.h"
#include "support/temp_folder.h"

namespace {

// What the system makes of a plain path, in extended form: the conversion must mean the same place.
std::wstring SystemExtendedForm(const std::wstring& path) {
    wchar_t full[4096];
    const DWORD length = GetFullPathNameW(path.c_str(), 4096, full, nullptr);
    if (length == 0 || length >= 4096) return L"(GetFullPathNameW failed)";
    const std::wstring plain(full, length);
    if (plain.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + plain.substr(2);
    return L"\\\\?\\" + plain;
}


}  // namespace

// The portable conversion, checked against the system's own normalisation of the same plain paths
// with a real current folder.
TEST(WidePath, MeansThePlaceTheSystemMakesOfThePlainPath) {
    const TempFolder temp;
    CreateDirectoryW(Widen(temp / "sub").c_str(), nullptr);
    const TCurrentFolder cwd(temp / "sub");
    const char* cases[] = {
        "C:\\windows\\a.txt", "C:\\a\\.\\b\\..\\c", "C:\\..\\..\\a", "C:\\a\\\\\\b", "C:\\a\\b\\",
        "C:/a/b.txt", "C:\\x\\a/b.txt", "C:\\dir.\\f.txt", "C:\\d\\f.txt. . ", "C:\\d\\name \\",
        "a\\b.txt", "..\\b.txt", ".\\x\\..\\y", "\\top\\f", "\\\\server\\share\\dir\\..\\f",
        "C:\\Программы\\файл.txt",
    };
    for (const char* path : cases) EXPECT_EQ(WidePath(path), SystemExtendedForm(Widen(path))) << path;
}

// Local device paths, whatever their separators: the system's own full path of each, which is
// already in device form, is what the conversion gives.
TEST(WidePath, DevicePathsAreTheOnesTheSystemNames) {
    const char* cases[] = {"//./C:/x", "\\\\./C:\\x", "//?/C:/x", "\\\\.\\C:\\a\\..\\b", "//?/C:/a/./b/",
                           "//./C:/a/../../y", "\\\\.\\COM1"};
    for (const char* path : cases) {
        wchar_t full[1024];
        const DWORD length = GetFullPathNameW(Widen(path).c_str(), 1024, full, nullptr);
        ASSERT_TRUE(length > 0 && length < 1024) << path;
        EXPECT_EQ(WidePath(path), std::wstring(full, length)) << path;
    }
}

// A folder chain and a file far beyond 260 characters: created, found and measured through the
// routines (Windows refuses such plain paths; the extended form is what makes this work there).
TEST(WidePath, FolderRoutinesWorkBeyondTheOldPathLimit) {
    const TempFolder temp;
    std::string folder = temp.Path();
    while (folder.size() < 600) folder += "\\Папка с длинным именем для проверки";
    ForceDirectories(folder);
    ASSERT_TRUE(DirExistsQuiet(folder));
    const std::string file = folder + "\\файл.txt";
    {
        const HANDLE handle = CreateFileW(WidePath(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(handle, "12345", 5, &written, nullptr);
        CloseHandle(handle);
    }
    EXPECT_TRUE(FileExistsQuiet(file));
    EXPECT_FALSE(FileExistsQuiet(folder));
    EXPECT_EQ(GetFileSizeByName(file), 5);
}
