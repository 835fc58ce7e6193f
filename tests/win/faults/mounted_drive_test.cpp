// Faults that need a drive of their own, which mounted_drives.sh mounts before it starts these
// tests (they are disabled in the plain run): FAULTS_SMALL_DRIVE names a file system of 1 MiB,
// FAULTS_READONLY_DRIVE a read-only view of the same one.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

#include "common/archive_bytes.h"
#include "engine/extract_archive_win.h"
#include "engine/run_context.h"
#include "global/dialog_buttons.h"
#include "global/ui_texts.h"
#include "global/wide_win.h"
#include "support/held_file.h"
#include "support/extraction_test.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace {

constexpr std::int64_t kKiB = 1024;

std::string Variable(const wchar_t* name) {
    wchar_t value[64];
    const DWORD length = GetEnvironmentVariableW(name, value, 64);
    return length > 0 && length < 64 ? Narrow(std::wstring(value, length)) : std::string();
}

std::int64_t FreeBytes(const std::string& drive) {
    ULARGE_INTEGER free{}, total{};
    if (!GetDiskFreeSpaceExW(Widen(drive + "\\").c_str(), &free, &total, nullptr)) return -1;
    return static_cast<std::int64_t>(free.QuadPart);
}

// The extraction fixture with the installation folder on the small drive; the archive stays on the
// system's drive.
class MountedDrive : public ExtractionTest {
protected:
    void SetUp() override {
        ExtractionTest::SetUp();
        small = Variable(L"FAULTS_SMALL_DRIVE");
        ASSERT_FALSE(small.empty()) << "started by mounted_drives.sh, which mounts the drive";
        ULARGE_INTEGER free{}, total{};
        ASSERT_TRUE(GetDiskFreeSpaceExW(Widen(small + "\\").c_str(), &free, &total, nullptr));
        ASSERT_LE(total.QuadPart, 4u << 20) << small << " is not the small drive";
        root = small + "\\" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        run.InstallDir = root + "\\install";
        ASSERT_TRUE(CreateDirectoryW(Widen(root).c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(Widen(run.InstallDir).c_str(), nullptr));
    }
    void TearDown() override {
        ExtractionTest::TearDown();
        if (root.empty()) return;
        EXPECT_EQ(TemporaryFilesBelow(root), std::vector<std::string>{});
        RemoveTree(root);
    }
    // An entry larger than the whole drive, then a small one.
    static TArchiveBytes BigThenSmall() {
        return SoundArchive({{"%InstallDir%\\big.bin", Pattern(2048 * kKiB, 'n')}, {"%InstallDir%\\small.txt", "s"}});
    }
    // Fills the drive up to `keepFree` bytes.
    void Fill(std::int64_t keepFree) {
        const std::int64_t free = FreeBytes(small);
        ASSERT_GT(free, keepFree);
        WriteTestFile(root + "\\filler", std::string(static_cast<std::size_t>(free - keepFree), 'f'));
    }

    std::string small;
    std::string root;
    const std::string old = Pattern(64 * kKiB, 'o');
};

TEST_F(MountedDrive, DISABLED_FullDiskAbortStoresTheQuestionAndKeepsTheOldFile) {
    WriteTestFile(Target("big.bin"), old);
    host.Answers = {mrAbort};

    EXPECT_EQ(Extract(BigThenSmall()),
              texts::FileWriteError(Target("big.bin")));

    ASSERT_EQ(host.Questions.size(), 1u);
    EXPECT_EQ(host.Questions[0].Text, texts::FileWriteError(Target("big.bin")));
    EXPECT_TRUE(ReadBytes(Target("big.bin")) == old);
    EXPECT_FALSE(FileExists(Target("small.txt")));
}

TEST_F(MountedDrive, DISABLED_FullDiskIgnoreSkipsTheEntryAndGoesOn) {
    WriteTestFile(Target("big.bin"), old);
    host.Answers = {mrIgnore};

    EXPECT_EQ(Extract(BigThenSmall()),
              "");

    EXPECT_EQ(host.Questions.size(), 1u);
    EXPECT_TRUE(ReadBytes(Target("big.bin")) == old);
    // The skipped entry's temporary file was gone before the next one began.
    EXPECT_EQ(ReadBytes(Target("small.txt")), "s");
    EXPECT_EQ(run.DoneBytes, 2048 * kKiB + 1);
}

TEST_F(MountedDrive, DISABLED_FullDiskRetryAfterRoomIsMadeWritesTheFile) {
    WriteTestFile(Target("big.bin"), old);
    Fill(448 * kKiB);
    const std::string data = Pattern(700 * kKiB, 'n');
    host.Answers = {mrRetry};
    host.OnAsk = [&] { ASSERT_TRUE(DeleteFileW(Widen(root + "\\filler").c_str())); };

    EXPECT_EQ(Extract(SoundArchive({{"%InstallDir%\\big.bin", data}})), "");

    EXPECT_EQ(host.Questions.size(), 1u);
    EXPECT_TRUE(ReadBytes(Target("big.bin")) == data);
}

// A target that another program holds open with write sharing cannot be replaced, only written
// over in place. Room for the temporary file is left, not for the target's growth besides it.
TEST_F(MountedDrive, DISABLED_FullDiskWhileWritingOverAHeldTargetKeepsTheOldFile) {
    WriteTestFile(Target("big.bin"), old);
    Fill(568 * kKiB);
    driver::HeldFile holder(Target("big.bin"), driver::HeldFile::TSharing::ReadWrite);
    ASSERT_TRUE(holder.Holding());
    host.Answers = {mrIgnore};

    EXPECT_EQ(Extract(SoundArchive({{"%InstallDir%\\big.bin", Pattern(400 * kKiB, 'n')}})), "");

    holder.Release();
    EXPECT_EQ(host.Questions.size(), 1u);
    EXPECT_TRUE(ReadBytes(Target("big.bin")) == old) << "the old file was damaged";
}

TEST_F(MountedDrive, DISABLED_ReadOnlyDriveIsAskedAboutAndKept) {
    const std::string readOnly = Variable(L"FAULTS_READONLY_DRIVE");
    ASSERT_FALSE(readOnly.empty());
    WriteTestFile(Target("t.txt"), "old");
    // The same folder seen through the read-only drive.
    run.InstallDir = readOnly + run.InstallDir.substr(small.size());
    ASSERT_TRUE(FileExists(Target("t.txt")));
    host.Answers = {mrRetry, mrAbort};

    EXPECT_EQ(Extract(SoundArchive({{"%InstallDir%\\t.txt", "new"}})), texts::FileWriteError(Target("t.txt")));

    EXPECT_EQ(host.Questions.size(), 2u);
    EXPECT_EQ(ReadBytes(Target("t.txt")), "old");
    run.InstallDir = root + "\\install";
}

}  // namespace
