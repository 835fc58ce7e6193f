// The seal check on its own, through CNG under the test's Windows: the archive read through the
// run's handle wherever its file pointer stands, the window kept alive while it is read.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "engine/seal_check_win.h"
#include "engine/test_hooks_win.h"
#include "global/handles_win.h"
#include "global/ui_texts.h"
#include "global/wide_win.h"
#include "support/hook_reset.h"
#include "support/temp_folder.h"
#include "support/test_files.h"
#include "support/unix_shell.h"

namespace {

const std::string kAbcDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

class SealCheck : public ::testing::Test {
protected:
    // Opens the archive as the run does: read access, read sharing only.
    TSealedArchive Open(const std::string& name) {
        const std::string path = folder_ / name;
        handles_.emplace_back(CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
        EXPECT_TRUE(handles_.back()) << path;
        return {name, path, {handles_.back().Get(), 0, static_cast<std::int64_t>(FileSize(path))}, std::nullopt};
    }
    std::string Check(std::span<const TSealedArchive> present) {
        return VerifySeal(folder_.Path(), present, std::nullopt, [this] { ++processed_; }).Message;
    }

    TempFolder folder_;
    std::vector<UniqueHandle> handles_;
    int processed_ = 0;
};

TEST_F(SealCheck, UnkeyedJudgesTheListedDigest) {
    WriteTestFile(folder_ / "UpdatesMap.dt", "abc");
    const TSealedArchive map = Open("UpdatesMap.dt");
    EXPECT_EQ(Check({&map, 1}), "") << "no SHA256SUMS: nothing to judge";
    WriteTestFile(folder_ / "SHA256SUMS", kAbcDigest + "  UpdatesMap.dt\n");
    EXPECT_EQ(Check({&map, 1}), "");
    WriteTestFile(folder_ / "SHA256SUMS", std::string(64, 'a') + "  UpdatesMap.dt\n");
    EXPECT_EQ(Check({&map, 1}), texts::ArchiveDamaged(map.Path));
    WriteTestFile(folder_ / "SHA256SUMS", kAbcDigest + "  UpdatesWork.dt\n");
    EXPECT_EQ(Check({&map, 1}), texts::ArchiveNotAuthentic(map.Path));
    // Larger than 64 KiB: nothing is listed, whatever the lines say.
    WriteTestFile(folder_ / "SHA256SUMS", kAbcDigest + "  UpdatesMap.dt\n" + std::string(64 * 1024, '\n'));
    EXPECT_EQ(Check({&map, 1}), texts::ArchiveNotAuthentic(map.Path));
}

TEST_F(SealCheck, ReadsTheWholeArchiveWhereverItsFilePointerStandsAndKeepsTheWindowAlive) {
    SKIP_WITHOUT_UNIX_SIDE();
    WriteTestFile(folder_ / "UpdatesWork.dt", Pattern(9 << 20, 3));
    const TUnixShellRun sums = RunUnixShell("sha256sum UpdatesWork.dt > SHA256SUMS", folder_.Path());
    ASSERT_EQ(sums.Status, 0) << "sha256sum is needed: " << sums.Output;
    const TSealedArchive work = Open("UpdatesWork.dt");
    LARGE_INTEGER middle{};
    middle.QuadPart = 5 << 20;
    ASSERT_TRUE(SetFilePointerEx(work.Bytes.File, middle, nullptr, FILE_BEGIN));

    // Each reading of the clock moves it 20 ms, so at least every third read block is a tick.
    std::uint64_t now = 0;
    int clockReads = 0;
    test_hooks::SealCheckClock = [&] { ++clockReads; return now += 20; };
    const HookReset resetClock(test_hooks::SealCheckClock);
    EXPECT_EQ(Check({&work, 1}), "");
    EXPECT_GE(clockReads, 9);
    EXPECT_GE(processed_, clockReads * 20 / 50 - 1);

    WriteTestFile(folder_ / "SHA256SUMS", std::string(64, '0') + "  UpdatesWork.dt\n");
    EXPECT_EQ(Check({&work, 1}), texts::ArchiveDamaged(work.Path));
}

}  // namespace
