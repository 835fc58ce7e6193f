// The names Windows can never create, as the run's check judges an expanded target folder.
#include <gtest/gtest.h>

#include <string>

#include "global/windows_names.h"

TEST(WindowsNames, FolderPathsAreJudgedByTheirComponentsAfterTheRoot) {
    const struct {
        std::string Folder;
        bool Uncreatable;
    } cases[] = {
        {"C:\\Program Files\\Korlund\\VelmoraMap\\Data", false},
        {"C:\\Program Files\\Korlund\\VelmoraMap\\a|b", true},
        {"C:\\Korlund\\a<b\\c", true},
        {"C:\\Korlund\\x:y", true},  // a colon after the drive
        {"C:\\Korlund\\Tab\tName", true},
        {"C:\\Korlund\\NUL\\Data", true},
        {"C:\\Korlund\\com1.dir", true},
        {"C:\\Korlund\\lpt9", true},
        {"C:\\Korlund\\COM0", false},  // only 1 to 9 are devices
        {"C:\\Korlund\\CONSOLE", false},
        {"C:\\Korlund\\Data.", false},    // Windows drops the dot
        {"C:\\Korlund\\Data \\x", false}, // and the blank
        {"C:\\Korlund\\\\Data", false},   // an empty component is no name
        {"C:/Korlund/a|b", true},         // slashes separate too
        {"\\\\server\\share\\Korlund", false},
        {"\\\\server\\share\\a?b", true},
        {"\\\\?\\C:\\Korlund\\Data", false},  // the "?" of an extended path is its root
        {"\\\\?\\C:\\Korlund\\a*b", true},
        {"\\\\?\\UNC\\server\\share\\Data", false},
        {"\\\\.\\C:\\Data", false},
        {"Data\\Sub", false},  // relative: every component counts
        {"Data\\a\"b", true},
        {"\\Data\\Sub", false},
    };
    for (const auto& c : cases) EXPECT_EQ(HoldsUncreatableFolderName(c.Folder), c.Uncreatable) << c.Folder;
}

TEST(WindowsNames, FileNames) {
    for (const char* name : {"a.txt", "a.txt.", "a b", "%WinDir%.txt", "Ёлка.txt", "CONSOLE.txt", "COM10"})
        EXPECT_FALSE(IsUncreatableName(name)) << name;
    for (const char* name : {"", "a|b", "a/b", "con", "Con.txt", "AUX .txt", "LPT1.tar.gz", "nul"})
        EXPECT_TRUE(IsUncreatableName(name)) << name;
    EXPECT_TRUE(IsUncreatableName(std::string("a\x01z", 3)));
}
