#include <gtest/gtest.h>

#include "global/long_path.h"

TEST(ExtendedLengthPath, GivesTheNormalisedFullPathInExtendedForm) {
    struct Case { const char* path; const char* currentDir; const char* extended; };
    const Case cases[] = {
        // Short and long full paths alike: every file call takes one form.
        {"C:\\a.txt", "D:\\cwd", "\\\\?\\C:\\a.txt"},
        {"C:\\", "D:\\cwd", "\\\\?\\C:\\"},
        {"C:\\Program Files\\Korlund\\VelmoraMap", "D:\\cwd", "\\\\?\\C:\\Program Files\\Korlund\\VelmoraMap"},
        {"c:\\PROGRA~1\\a", "D:\\cwd", "\\\\?\\c:\\PROGRA~1\\a"},
        // UNC.
        {"\\\\server\\share\\dir\\f", "C:\\cwd", "\\\\?\\UNC\\server\\share\\dir\\f"},
        {"\\\\server\\share", "C:\\cwd", "\\\\?\\UNC\\server\\share\\"},
        {"\\\\server\\share\\..\\..\\f", "C:\\cwd", "\\\\?\\UNC\\server\\share\\f"},
        // Relative parts against the current folder.
        {"a\\b.txt", "C:\\cwd", "\\\\?\\C:\\cwd\\a\\b.txt"},
        {"..\\b.txt", "C:\\cwd\\sub", "\\\\?\\C:\\cwd\\b.txt"},
        {"\\top\\f", "C:\\cwd\\sub", "\\\\?\\C:\\top\\f"},
        {"\\top\\f", "\\\\srv\\sh\\cwd", "\\\\?\\UNC\\srv\\sh\\top\\f"},
        {"C:rel\\f", "C:\\cwd", "\\\\?\\C:\\cwd\\rel\\f"},
        {"E:rel\\f", "C:\\cwd", "\\\\?\\E:\\rel\\f"},
        {"a.txt", "\\\\srv\\sh\\cwd", "\\\\?\\UNC\\srv\\sh\\cwd\\a.txt"},
        // "." and ".." components, runs of separators; ".." stops at the root.
        {"C:\\a\\.\\b\\..\\c", "D:\\", "\\\\?\\C:\\a\\c"},
        {"C:\\..\\..\\a", "D:\\", "\\\\?\\C:\\a"},
        {"C:\\a\\\\\\b", "D:\\", "\\\\?\\C:\\a\\b"},
        {"C:\\a\\b\\", "D:\\", "\\\\?\\C:\\a\\b\\"},
        // Forward slashes are separators in a plain path, never part of a name.
        {"C:/a/b.txt", "D:\\", "\\\\?\\C:\\a\\b.txt"},
        {"C:\\x\\a/b.txt", "D:\\", "\\\\?\\C:\\x\\a\\b.txt"},
        {"//server/share/f", "D:\\", "\\\\?\\UNC\\server\\share\\f"},
        // Trailing dots and spaces, as a plain path loses them.
        {"C:\\dir.\\f.txt", "D:\\", "\\\\?\\C:\\dir\\f.txt"},
        {"C:\\d\\f.txt. . ", "D:\\", "\\\\?\\C:\\d\\f.txt"},
        {"C:\\d\\...", "D:\\", "\\\\?\\C:\\d"},
        {"C:\\d\\name ", "D:\\", "\\\\?\\C:\\d\\name"},
        {"C:\\d\\name \\", "D:\\", "\\\\?\\C:\\d\\name \\"},
        // Cyrillic (UTF-8) passes untouched.
        {"C:\\Программы\\файл.txt", "D:\\", "\\\\?\\C:\\Программы\\файл.txt"},
        // Extended paths ("\\?\" with backslashes, "\??\") are taken verbatim by Windows, and so here.
        {"\\\\?\\C:\\a\\..\\b", "D:\\", "\\\\?\\C:\\a\\..\\b"},
        {"\\\\?\\UNC\\server\\share\\f", "D:\\", "\\\\?\\UNC\\server\\share\\f"},
        {"\\??\\C:\\f", "D:\\", "\\??\\C:\\f"},
        // Local device paths, with any separators: Windows names the device after the four-character
        // prefix and normalises below it (".." can take the drive away), as GetFullPathNameW shows.
        {"\\\\.\\COM1", "D:\\", "\\\\.\\COM1"},
        {"//./C:/x", "D:\\", "\\\\.\\C:\\x"},
        {"\\\\./C:\\x", "D:\\", "\\\\.\\C:\\x"},
        {"//?/C:/x", "D:\\", "\\\\?\\C:\\x"},
        {"\\\\.\\C:\\a\\..\\b", "D:\\", "\\\\.\\C:\\b"},
        {"//?/C:/a/./b/", "D:\\", "\\\\?\\C:\\a\\b\\"},
        {"//./C:/a/../../y", "D:\\", "\\\\.\\y"},
        {"\\\\.\\C:\\d\\f.txt. . ", "D:\\", "\\\\.\\C:\\d\\f.txt"},
        // A current folder in extended form gives a relative path that form.
        {"x", "\\\\?\\C:\\cwd", "\\\\?\\C:\\cwd\\x"},
        {"..\\y", "\\\\?\\C:\\cwd", "\\\\?\\C:\\y"},
        {"\\top", "\\\\?\\C:\\cwd", "\\\\?\\C:\\top"},
        // Nothing to name: unchanged.
        {"", "C:\\cwd", ""},
        {"\\\\server", "C:\\cwd", "\\\\server"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtendedLengthPath(c.path, c.currentDir), c.extended) << c.path;
}

TEST(ExtendedLengthPath, IsFullPathTellsWhenTheCurrentFolderIsNeeded) {
    const std::pair<const char*, bool> cases[] = {
        {"C:\\a", true}, {"C:/a", true}, {"\\\\srv\\sh", true}, {"\\\\?\\C:\\a", true}, {"//./C:/a", true},
        {"C:a", false}, {"C:", false}, {"\\a", false}, {"a", false}, {"", false},
    };
    for (const auto& [path, full] : cases) EXPECT_EQ(IsFullPath(path), full) << path;
}
