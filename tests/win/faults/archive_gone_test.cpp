// The archive taken away while the run goes on: locked or deleted after the run has sized the
// gauge, or cut short while it is being read. Nothing already there is lost.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

#include "common/archive_bytes.h"
#include "engine/extract_archive_win.h"
#include "engine/run_update_win.h"
#include "engine/run_context.h"
#include "engine/test_hooks_win.h"
#include "global/handles_win.h"
#include "global/texts.h"
#include "global/wide_win.h"
#include "support/file_checks.h"
#include "support/held_file.h"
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
    void TearDown() override { EXPECT_EQ(TemporaryFilesBelow(folder.Path()), std::vector<std::string>{}); }

    std::string Map() const { return source + "\\UpdatesMap.dt"; }
    std::string Work() const { return source + "\\UpdatesWork.dt"; }
    std::string WorkTarget() const { return install + "\\VelmoraWork\\work.txt"; }

    TempFolder folder;
    std::string source = folder / "source";
    std::string install = folder / "install";
    TRunContext run;
    TScriptedHost host;
};

TEST_F(ArchiveGoneTest, SecondArchiveLockedAfterSizingIsAReadError) {
    std::unique_ptr<driver::HeldFile> holder;
    host.OnGaugeMaximum = [&](std::int32_t) {
        holder = std::make_unique<driver::HeldFile>(Work(), driver::HeldFile::TSharing::None);
    };

    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Failed);

    ASSERT_TRUE(holder && holder->Holding());
    holder->Release();
    EXPECT_EQ(host.ErrorBoxes,
              (std::vector<std::pair<std::string, std::string>>{{"Ошибка", texts::ArchiveReadError(Work())}}));
    // Both archives are read before the first write: nothing of the first one was written either.
    EXPECT_FALSE(FileExists(install + "\\VelmoraMap\\map.txt"));
    EXPECT_EQ(ReadBytes(WorkTarget()), "old work");
}

// Its presence is tested just before its extraction: an archive deleted by then is absent, and an
// absent archive is skipped without a message.
TEST_F(ArchiveGoneTest, SecondArchiveDeletedAfterSizingIsSkipped) {
    host.OnGaugeMaximum = [&](std::int32_t) { ASSERT_TRUE(DeleteFileW(Widen(Work()).c_str())); };

    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Complete);

    EXPECT_TRUE(host.ErrorBoxes.empty());
    EXPECT_EQ(host.Captions, std::vector<std::string>{"Файл: map.txt..."});
    EXPECT_EQ(ReadBytes(install + "\\VelmoraMap\\map.txt"), "new map");
    EXPECT_EQ(ReadBytes(WorkTarget()), "old work");
}

void CutShort(const std::string& path, std::int64_t size) {
    const UniqueHandle file(CreateFileW(Widen(path).c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file);
    LARGE_INTEGER end;
    end.QuadPart = size;
    ASSERT_TRUE(SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file.Get()));
}

// Another program cuts the archive short while it is read (it is opened with write sharing, so
// nothing stops that): the entry whose block is gone fails, and its old file stays.
TEST_F(ArchiveGoneTest, ArchiveCutShortBetweenEntries) {
    run.InstallDir = install + "\\VelmoraMap";
    WriteTestFile(run.InstallDir + "\\second.bin", "old second");
    const TArchiveBytes bytes =
        SoundArchive({{"%InstallDir%\\first.txt", "first"}, {"%InstallDir%\\second.bin", std::string(5000, 's')}});
    WriteTestFile(Map(), bytes.Bytes());
    host.OnProcessMessages = [&](int call) {
        if (call == 1) CutShort(Map(), static_cast<std::int64_t>(bytes.Size()) - 2500);
    };
    TMessages messages;

    ExtractArchive(Map(), messages, run, host);

    EXPECT_EQ(messages.Error, texts::ArchiveEntryReadError(Map(), run.InstallDir + "\\second.bin"));
    EXPECT_EQ(ReadBytes(run.InstallDir + "\\first.txt"), "first");
    EXPECT_EQ(ReadBytes(run.InstallDir + "\\second.bin"), "old second");
}

TEST_F(ArchiveGoneTest, ArchiveCutShortInsideAnEntry) {
    run.InstallDir = install + "\\VelmoraMap";
    WriteTestFile(run.InstallDir + "\\large.bin", "old large");
    // Larger than the reader's own read-ahead, so that most of it is read after the cut.
    const TArchiveBytes bytes = SoundArchive({{"%InstallDir%\\large.bin", std::string(512 * 1024, 'l')}});
    WriteTestFile(Map(), bytes.Bytes());
    const HookReset bufferReset{test_hooks::CopyBufferSize};
    const HookReset clockReset{test_hooks::ExtractionClock};
    test_hooks::CopyBufferSize = [] { return std::size_t{4096}; };
    // Every read of the clock is 150 ms later: messages are processed after every block.
    test_hooks::ExtractionClock = [now = std::uint64_t{0}]() mutable { return now += 150; };
    host.OnProcessMessages = [&](int call) {
        if (call == 2) CutShort(Map(), static_cast<std::int64_t>(bytes.Size()) - 200000);
    };
    TMessages messages;

    ExtractArchive(Map(), messages, run, host);

    EXPECT_GT(host.ProcessCalls, 2);
    EXPECT_EQ(messages.Error, texts::ArchiveEntryReadError(Map(), run.InstallDir + "\\large.bin"));
    EXPECT_TRUE(ReadBytes(run.InstallDir + "\\large.bin") == "old large");
}

}  // namespace
