// Targets that cannot be written the usual way: a folder under the target's name, a read-only
// folder, names and paths at the system's length limits, a drive that is not there.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>

#include "common/archive_bytes.h"
#include "engine/extract_archive_win.h"
#include "engine/run_update_win.h"
#include "engine/run_context.h"
#include "global/dialog_buttons.h"
#include "global/ui_texts.h"
#include "global/wide_win.h"
#include "support/extraction_test.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace {

class TargetKindsTest : public ExtractionTest {
protected:
    void SetUp() override {
        ExtractionTest::SetUp();
        ASSERT_TRUE(CreateDirectoryW(Widen(run.InstallDir).c_str(), nullptr));
    }
};

class FolderUnderTheTargetsName : public TargetKindsTest {
protected:
    void SetUp() override {
        TargetKindsTest::SetUp();
        ASSERT_TRUE(CreateDirectoryW(Widen(Target("t.txt")).c_str(), nullptr));
        WriteTestFile(Target("t.txt\\inside.txt"), "inside");
    }
    TArchiveBytes Bytes() const {
        return SoundArchive({{"%InstallDir%\\t.txt", "new"}, {"%InstallDir%\\next.txt", "n"}});
    }
    void ExpectFolderIntact() {
        EXPECT_TRUE(FolderExists(Target("t.txt")));
        EXPECT_EQ(ReadBytes(Target("t.txt\\inside.txt")), "inside");
    }
};

TEST_F(FolderUnderTheTargetsName, IgnoreLeavesTheFolderAndGoesOn) {
    host.Answers = {mrIgnore};
    EXPECT_EQ(Extract(Bytes()), "");
    ASSERT_EQ(host.Questions.size(), 1u);
    EXPECT_EQ(host.Questions[0].Text, texts::FileWriteError(Target("t.txt")));
    ExpectFolderIntact();
    EXPECT_EQ(ReadBytes(Target("next.txt")), "n");
    EXPECT_EQ(run.DoneBytes, 4);
}

TEST_F(FolderUnderTheTargetsName, AbortStoresTheQuestion) {
    host.Answers = {mrAbort};
    EXPECT_EQ(Extract(Bytes()), texts::FileWriteError(Target("t.txt")));
    ExpectFolderIntact();
    EXPECT_FALSE(FileExists(Target("next.txt")));
}

// Windows does not let the read-only flag of a folder stop files from being written in it; Wine
// keeps it as the Unix folder's permissions, which do not stop a root user either. Either way
// the file is written, or asked about and kept.
TEST_F(TargetKindsTest, ReadOnlyFolderIsWrittenOrAskedAboutNeverLost) {
    const std::string sub = Target("ro");
    ASSERT_TRUE(CreateDirectoryW(Widen(sub).c_str(), nullptr));
    WriteTestFile(sub + "\\t.txt", "old");
    SetAttributes(sub, FILE_ATTRIBUTE_READONLY);
    host.DefaultAnswer = mrIgnore;

    const std::string error = Extract(SoundArchive({{"%InstallDir%\\ro\\t.txt", "new"}}));

    SetFileAttributesW(Widen(sub).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(error, "");
    if (host.Questions.empty()) {
        EXPECT_EQ(ReadBytes(sub + "\\t.txt"), "new");
    } else {
        EXPECT_EQ(host.Questions[0].Text, texts::FileWriteError(sub + "\\t.txt"));
        EXPECT_EQ(ReadBytes(sub + "\\t.txt"), "old");
    }
    std::printf("read-only folder: %s\n", host.Questions.empty() ? "written" : "asked, kept");
}

// A block the archive does not hold is its read failure, also when the target could not have
// been written anyway: the damage is not skipped over with the target.
TEST_F(TargetKindsTest, BlockCutShortIsAReadErrorEvenBeforeAnUnwritableTarget) {
    TArchiveBytes bytes = SoundArchive({{"%InstallDir%\\bad|name.txt", std::string(100, 'b')}});
    bytes.CutTo(bytes.Size() - 50);
    host.DefaultAnswer = mrIgnore;
    EXPECT_EQ(Extract(bytes), texts::ArchiveEntryReadError(archive, Target("bad|name.txt")));
    EXPECT_TRUE(host.Questions.empty());
    EXPECT_EQ(run.DoneBytes, 0);
}

// A name close to the file system's limit of 255 characters leaves no room for the temporary
// file's additions to it; the file is still written.
TEST_F(TargetKindsTest, NameAtTheLengthLimitIsWritten) {
    const std::string name = std::string(250, 'n') + ".txt";
    WriteTestFile(Target(name), "old");
    host.DefaultAnswer = mrIgnore;
    EXPECT_EQ(Extract(SoundArchive({{"%InstallDir%\\" + name, "new"}})), "");
    EXPECT_TRUE(host.Questions.empty());
    EXPECT_EQ(ReadBytes(Target(name)), "new");
}

// A target beyond MAX_PATH: Wine, like Windows with long paths enabled, takes such paths as
// they are, and the file is written. Where the system refuses them the outcome must still be
// one of the extraction's messages or a question, with the old file kept.
TEST_F(TargetKindsTest, PathPastMaxPathIsWrittenOrReportedNeverLost) {
    std::string relative;
    for (int level = 0; level < 16; ++level) relative += "folder-level-" + std::to_string(level) + "\\";
    relative += "deep.txt";
    const std::string target = Target(relative);
    ASSERT_GT(target.size(), static_cast<std::size_t>(MAX_PATH));
    // Made with the prefix that lifts the limit, so the old file is there in any case.
    for (std::size_t at = 0; (at = relative.find('\\', at)) != std::string::npos; ++at) {
        CreateDirectoryW((L"\\\\?\\" + Widen(Target(relative.substr(0, at)))).c_str(), nullptr);
    }
    WriteTestFile("\\\\?\\" + target, "old");
    host.DefaultAnswer = mrIgnore;

    const std::string error = Extract(SoundArchive({{"%InstallDir%\\" + relative, "new"}}));

    const std::string now = ReadBytes("\\\\?\\" + target);
    if (error.empty() && host.Questions.empty()) {
        EXPECT_EQ(now, "new");
        std::printf("path of %zu characters: written\n", target.size());
    } else {
        EXPECT_TRUE(error.empty() || error == texts::FolderCreateError(target.substr(0, target.rfind('\\')))) << error;
        EXPECT_EQ(now, "old");
        std::printf("path of %zu characters: %s\n", target.size(), error.empty() ? "asked, kept" : error.c_str());
    }
}

// The first drive letter from Q that nothing is mapped to.
std::string UnmappedDrive() {
    const DWORD drives = GetLogicalDrives();
    for (char letter = 'Q'; letter <= 'Y'; ++letter) {
        if (!(drives & (1u << (letter - 'A')))) return std::string(1, letter) + ":";
    }
    return {};
}

bool VisibleWindowOfThisProcess() {
    bool found = false;
    EnumWindows(
        [](HWND window, LPARAM found) -> BOOL {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == GetCurrentProcessId() && IsWindowVisible(window)) *reinterpret_cast<bool*>(found) = true;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

TEST_F(TargetKindsTest, DriveThatIsNotThereIsTheFolderError) {
    const std::string drive = UnmappedDrive();
    ASSERT_FALSE(drive.empty()) << "every letter from Q to Y is mapped";
    const std::string source = folder / "source";
    ASSERT_TRUE(CreateDirectoryW(Widen(source).c_str(), nullptr));
    WriteTestFile(source + "\\UpdatesMap.dt", SoundArchive({{"%InstallDir%\\Data\\a.txt", "a"}}).Bytes());
    run.SourceDir = source;
    host.InstallPath = drive + "\\Korlund\\";

    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Failed);

    const std::string expected = texts::FolderCreateError(drive + "\\Korlund\\VelmoraMap\\Data");
    EXPECT_EQ(host.ErrorBoxes, (std::vector<std::pair<std::string, std::string>>{{"Ошибка", expected}}));
    EXPECT_TRUE(host.Questions.empty());
    // No box of the system's own stood in the way: the call came back, and nothing is shown.
    EXPECT_FALSE(VisibleWindowOfThisProcess());
}

}  // namespace
