// Attempts to take the archive away while the run goes on: to lock or delete it after the run has
// sized the gauge, to cut it short while it is being read. The run holds it: all of them fail.
#include <gtest/gtest.h>

#include <windows.h>

#include "common/archive_bytes.h"
#include "engine/extract_archive_win.h"
#include "engine/run_update_win.h"
#include "engine/run_context.h"
#include "engine/test_hooks_win.h"
#include "global/handles_win.h"
#include "global/ui_texts.h"
#include "global/wide_win.h"
#include "support/file_checks.h"
#include "support/hook_reset.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace {

class ArchiveGoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const std::string& path : {source, install, install + "\\VelmoraMap", install + "\\VelmoraWork"}) {
            ASSERT_TRUE(CreateDirectoryW(Widen(path).c_str(), nullptr)) << path;
        }
        run.SourceDir = source;
        host.InstallPath = install;
        WriteTestFile(Map(), SoundArchive({{"%InstallDir%\\map.txt", "new map"}}).Bytes());
        WriteTestFile(Work(), SoundArchive({{"%InstallDir%\\work.txt", "new work"}}).Bytes());
        WriteTestFile(WorkTarget(), "old work");
    }
    // However the run ended, nothing of its temporary files and staging folders is left.
    void TearDown() override {
        EXPECT_EQ(TemporaryFilesBelow(folder.Path()), std::vector<std::string>{});
        EXPECT_EQ(StagingFoldersBelow(folder.Path()), std::vector<std::string>{});
        EXPECT_EQ(StagingRecordsNaming(folder.Path()), std::vector<std::string>{});
    }

    std::string Map() const { return source + "\\UpdatesMap.dt"; }
    std::string Work() const { return source + "\\UpdatesWork.dt"; }
    std::string WorkTarget() const { return install + "\\VelmoraWork\\work.txt"; }

    TempFolder folder;
    std::string source = folder / "source";
    std::string install = folder / "install";
    TRunContext run;
    TScriptedHost host;
};

// Once the run has opened the archives (before it sizes the gauge), another program can neither
// lock one nor delete it: what was checked is what gets installed.
TEST_F(ArchiveGoneTest, AnArchiveCannotBeLockedOrDeletedOnceTheRunHasIt) {
    bool locked = true;
    BOOL deleted = TRUE;
    host.OnGaugeMaximum = [&](std::int32_t) {
        const UniqueHandle lock(CreateFileW(Widen(Work()).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        locked = static_cast<bool>(lock);
        deleted = DeleteFileW(Widen(Work()).c_str());
    };

    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Complete);

    EXPECT_FALSE(locked);
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(host.ErrorBoxes.empty());
    EXPECT_EQ(ReadBytes(install + "\\VelmoraMap\\map.txt"), "new map");
    EXPECT_EQ(ReadBytes(WorkTarget()), "new work");
}

// False when the file could not be opened for writing or cut.
bool CutShort(const std::string& path, std::int64_t size) {
    const UniqueHandle file(CreateFileW(Widen(path).c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER end;
    end.QuadPart = size;
    return file && SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.Get());
}

// Another program tries to cut the archive short while it is read, between entries and inside a
// large one: it is refused, and every entry gets its whole data.
TEST_F(ArchiveGoneTest, AnArchiveCannotBeCutShortWhileItIsRead) {
    run.InstallDir = install + "\\VelmoraMap";
    WriteTestFile(run.InstallDir + "\\large.bin", "old large");
    // Larger than the reader's own read-ahead, so that most of it would be read after the cut.
    const std::string large(512 * 1024, 'l');
    const TArchiveBytes bytes = SoundArchive({{"%InstallDir%\\first.txt", "first"}, {"%InstallDir%\\large.bin", large}});
    WriteTestFile(Map(), bytes.Bytes());
    const HookReset bufferReset{test_hooks::CopyBufferSize};
    const HookReset clockReset{test_hooks::ExtractionClock};
    // The large entry copied on the window's thread, so that the cuts are tried inside it.
    const HookReset workersReset{test_hooks::EntryWorkers};
    test_hooks::EntryWorkers = [] { return 0u; };
    test_hooks::CopyBufferSize = [] { return std::size_t{4096}; };
    // Every read of the clock is 150 ms later: messages are processed after every block.
    test_hooks::ExtractionClock = [now = std::uint64_t{0}]() mutable { return now += 150; };
    int cuts = 0;
    host.OnProcessMessages = [&](int call) {
        if (call > 3) return;
        ++cuts;
        EXPECT_FALSE(CutShort(Map(), static_cast<std::int64_t>(bytes.Size()) - 200000)) << "call " << call;
    };
    TMessages messages;

    ExtractArchive(Map(), messages, run, host);

    EXPECT_EQ(cuts, 3);
    EXPECT_EQ(messages.Error, "");
    EXPECT_EQ(ReadBytes(run.InstallDir + "\\first.txt"), "first");
    EXPECT_TRUE(ReadBytes(run.InstallDir + "\\large.bin") == large);
}

}  // namespace
