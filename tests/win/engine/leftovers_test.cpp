// Temporary files that a killed run left beside a target are removed when a later run writes
// that target; files that merely look like them, and those of targets not written, stay.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "common/archive_bytes.h"
#include "engine/temp_names.h"
#include "global/dialog_buttons.h"
#include "global/wide_win.h"
#include "support/extraction_test.h"
#include "support/file_checks.h"
#include "support/held_file.h"
#include "support/test_files.h"

namespace {

class LeftoversTest : public ExtractionTest {
protected:
    void SetUp() override {
        ExtractionTest::SetUp();
        ASSERT_TRUE(CreateDirectoryW(Widen(run.InstallDir).c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(Widen(Target("Sub")).c_str(), nullptr));
    }
    // Files the test made that must still be there; removed at the end, so that the fixture's
    // check for temporary files left behind sees only what the extraction left.
    void Put(const std::string& relative, std::vector<std::string>& into) {
        WriteTestFile(Target(relative), "left by a killed run: " + relative);
        into.push_back(relative);
    }
    void ExpectKeptAndRemoveThem(const std::vector<std::string>& kept) {
        for (const std::string& relative : kept) {
            EXPECT_EQ(ReadBytes(Target(relative)), "left by a killed run: " + relative) << relative;
            DeleteFileW(Widen(Target(relative)).c_str());
        }
    }
};

TEST_F(LeftoversTest, OnlyTheWrittenTargetsOwnAreRemoved) {
    std::vector<std::string> ours, kept;
    // The written target's own, in both forms.
    Put(TempNameFor("t.txt", 0x0123abcd), ours);
    Put(TempNameFor("t.txt", 0xffffffff), ours);
    Put(ShortTempNameFor("t.txt", 0xdeadbeef), ours);
    Put("Sub\\" + TempNameFor("s.txt", 0x00000001), ours);
    // Look-alikes of them.
    for (const std::string name : {"~t.txt.0123abc.tmp", "~t.txt.0123abcde.tmp", "~t.txt.89ABCDEF.tmp",
                                   "~t.txt.0123abcg.tmp", "t.txt.0123abcd.tmp", "~t.txt.0123abcd.tmp.bak",
                                   "~t.txt.0123abcd.TMP.txt", "~~t.txt.0123abcd.tmp", "~t.tx.0123abcd.tmp",
                                   "~0123abcd.tmp", "~t.txt-0123abcd.tmp"})
        Put(name, kept);
    Put(ShortTempNameFor("u.txt", 0xdeadbeef), kept);
    // Ours, but for a target this run does not write, another folder's, or a skipped target.
    Put(TempNameFor("u.txt", 0x0123abcd), kept);
    Put("Sub\\" + TempNameFor("t.txt", 0x0123abcd), kept);
    Put(TempNameFor("held.txt", 0x0123abcd), kept);
    // A folder under our name is not ours to remove.
    const std::string folderNamedLikeOurs = Target(TempNameFor("t.txt", 0x0a0a0a0a));
    ASSERT_TRUE(CreateDirectoryW(Widen(folderNamedLikeOurs).c_str(), nullptr));
    WriteTestFile(Target("held.txt"), "held");
    driver::HeldFile holder(Target("held.txt"), driver::HeldFile::TSharing::None);
    ASSERT_TRUE(holder.Holding());
    host.Answers = {mrIgnore};

    EXPECT_EQ(Extract(SoundArchive({{"%InstallDir%\\t.txt", "new t"},
                                    {"%InstallDir%\\held.txt", "new held"},
                                    {"%InstallDir%\\Sub\\s.txt", "new s"}})),
              "");

    holder.Release();
    EXPECT_EQ(ReadBytes(Target("t.txt")), "new t");
    EXPECT_EQ(ReadBytes(Target("Sub\\s.txt")), "new s");
    for (const std::string& relative : ours) EXPECT_FALSE(FileExists(Target(relative))) << relative;
    EXPECT_TRUE(FolderExists(folderNamedLikeOurs));
    RemoveDirectoryW(Widen(folderNamedLikeOurs).c_str());
    ExpectKeptAndRemoveThem(kept);
}

// One search of the folder serves the whole extraction: a left-over found there is removed when
// its target comes, however late in the archive.
TEST_F(LeftoversTest, ALaterEntryOfTheSameFolderFindsItsLeftovers) {
    std::vector<std::string> ours;
    Put(TempNameFor("last.txt", 0x01010101), ours);
    TEntries entries;
    for (int i = 0; i < 20; ++i) entries.push_back({"%InstallDir%\\f" + std::to_string(i) + ".txt", "f"});
    entries.push_back({"%InstallDir%\\last.txt", "last"});

    EXPECT_EQ(Extract(SoundArchive(entries)), "");

    EXPECT_EQ(ReadBytes(Target("last.txt")), "last");
    EXPECT_FALSE(FileExists(Target(ours[0])));
}

}  // namespace
