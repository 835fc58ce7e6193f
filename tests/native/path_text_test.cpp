/*
 * Tables for the helpers that cut and rewrite paths as plain text. Only the backslash separates
 * here: forward slashes and trailing spaces come through unchanged.
 */
#include <gtest/gtest.h>

#include "global/path_text.h"

TEST(StripTrailingBackslashes, RemovesOnlyTrailingBackslashes) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"\\\\\\", ""}, {"C:\\Data\\\\\\", "C:\\Data"}, {"C:\\", "C:"},
        {"C:\\Data", "C:\\Data"}, {"C:\\Data/", "C:\\Data/"}, {"C:\\Data ", "C:\\Data "},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(StripTrailingBackslashes(in), out) << in;
}

// Unlike plain stripping, which turns "C:\" into "C:", this keeps one backslash after a drive, but
// adds none to a bare "C:".
TEST(FolderAsNamed, KeepsADrivesRootARoot) {
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\", "C:\\"}, {"C:\\\\", "C:\\"}, {"C:", "C:"}, {"C:\\Data\\", "C:\\Data"}, {"\\", ""},
        {"\\\\server\\share\\", "\\\\server\\share"}, {"Data\\", "Data"}, {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(FolderAsNamed(in), out) << in;
}

// The separating backslash goes to neither part, so "\c.txt" and "c.txt" both give an empty
// folder.
TEST(SplitFilePath, SplitsAtTheLastBackslash) {
    struct Case { std::string path, folder, name; };
    const Case cases[] = {
        {"a\\b\\c.txt", "a\\b", "c.txt"}, {"c.txt", "", "c.txt"}, {"a\\b\\", "a\\b", ""},
        {"\\c.txt", "", "c.txt"}, {"C:\\c.txt", "C:", "c.txt"}, {"a/b.txt", "", "a/b.txt"},
    };
    for (const auto& c : cases) {
        const auto split = SplitFilePath(c.path);
        EXPECT_EQ(split.Folder, c.folder) << c.path;
        EXPECT_EQ(split.Name, c.name) << c.path;
    }
}

// In "aaa" the first two letters become "b" and the third is left over. An empty search text
// changes nothing. Matches ignore where a path component ends: "\VelmoraMap" is also cut from the
// front of "\VelmoraMapData", leaving "E:Data".
TEST(ReplaceAll, ReplacesLeftToRightWithoutOverlapOrRescan) {
    struct Case { std::string text, find, replacement, result; };
    const Case cases[] = {
        {"aaa", "aa", "b", "ba"}, {"x", "x", "xx", "xx"}, {"any text", "", "y", "any text"},
        {"abcabc", "b", "", "acac"}, {"abc", "ABC", "z", "abc"},
        {"E:\\VelmoraMapData\\VelmoraMap", "\\VelmoraMap", "", "E:Data"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReplaceAll(c.text, c.find, c.replacement), c.result) << c.text;
}
