// The fonts folder of each entry is the one the registry names when the entry is placed: a value
// changed, or made unreadable, while an archive is extracted counts from the very next entry on.
#include <gtest/gtest.h>

#include <string>

#include "common/archive_bytes.h"
#include "support/extraction_test.h"
#include "support/registry_override.h"
#include "support/registry_value_guard.h"
#include "support/test_files.h"

namespace {

const std::string kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

class FontsFolderDuringExtraction : public ExtractionTest {
protected:
    RegistryOverride scratch;  // the Shell Folders value is this process's own
    RegistryValueGuard fonts{HKEY_CURRENT_USER, kShellFolders, "Fonts"};
    const TArchiveBytes archiveBytes = SoundArchive({{"%Fonts%\\a.ttf", "first"}, {"%Fonts%\\b.ttf", "second"}});
};

TEST_F(FontsFolderDuringExtraction, AChangedValueCountsFromTheNextEntry) {
    fonts.SetText(folder / "old");
    host.OnProcessMessages = [&](int call) {
        if (call == 1) fonts.SetText(folder / "new");
    };
    EXPECT_EQ(Extract(archiveBytes), "");
    EXPECT_EQ(ReadBytes(folder / "old\\a.ttf"), "first");
    EXPECT_EQ(ReadBytes(folder / "new\\b.ttf"), "second");
    EXPECT_FALSE(FileExists(folder / "old\\b.ttf"));
}

TEST_F(FontsFolderDuringExtraction, AValueThatBecameInvalidEndsTheRunAtTheNextEntry) {
    fonts.SetText(folder / "old");
    host.OnProcessMessages = [&](int call) {
        if (call == 1) fonts.SetDword(1);
    };
    EXPECT_EQ(Extract(archiveBytes), "Invalid data type for 'Fonts'");
    EXPECT_EQ(ReadBytes(folder / "old\\a.ttf"), "first");
    EXPECT_FALSE(FileExists(folder / "old\\b.ttf"));
}

}  // namespace
