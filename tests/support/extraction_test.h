// The fixture of the extraction tests: a fresh folder holding the archive and the installation
// folder "install" (which "%InstallDir%" names), the byte counts at 0, a scripted host, the
// engine's test hooks cleared at the end, and the check that no temporary file stays behind,
// whatever happened. The entries are written by the engine's worker threads unless a test sets
// test_hooks::EntryWorkers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/archive_bytes.h"
#include "engine/extract_archive_win.h"
#include "engine/test_hooks_win.h"
#include "engine/run_context.h"
#include "support/hook_reset.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

class ExtractionTest : public ::testing::Test {
protected:
    void SetUp() override {
        run.InstallDir = folder / "install";
        run.TotalBytes = 0;
        run.DoneBytes = 0;
    }
    // However the run ended, nothing of its temporary files and staging folders is left.
    void TearDown() override {
        EXPECT_EQ(TemporaryFilesBelow(folder.Path()), std::vector<std::string>{});
        EXPECT_EQ(StagingFoldersBelow(folder.Path()), std::vector<std::string>{});
        EXPECT_EQ(StagingRecordsNaming(folder.Path()), std::vector<std::string>{});
    }

    // Writes the archive and extracts it; the stored message, empty when all went well.
    std::string Extract(const TArchiveBytes& bytes) {
        WriteTestFile(archive, bytes.Bytes());
        TMessages messages;
        ExtractArchive(archive, messages, run, host);
        return messages.Error;
    }
    std::string Target(const std::string& name) const { return run.InstallDir + "\\" + name; }
    // Every entry written on the window's thread, as with no workers: for the tests that count the
    // processings of messages and the gauge's positions inside and between entries exactly, which
    // with workers depend on how long the window's thread waits for them.
    static void OnTheWindowThreadOnly() {
        test_hooks::EntryWorkers = [] { return 0u; };
    }

    const HookReset<std::uint64_t()> clockReset{test_hooks::ExtractionClock};
    const HookReset<std::size_t()> bufferReset{test_hooks::CopyBufferSize};
    const HookReset<std::unique_ptr<IByteSink>(std::unique_ptr<IByteSink>)> sinkReset{test_hooks::WrapSink};
    const HookReset<unsigned()> workersReset{test_hooks::EntryWorkers};
    const HookReset<void(std::size_t, const std::function<void()>&)> entryReset{test_hooks::BeforeEntry};
    const HookReset<void(std::size_t, const std::function<bool()>&)> commitReset{test_hooks::BeforeCommit};
    const HookReset<void(std::size_t)> writtenReset{test_hooks::WhenWrittenAhead};
    const HookReset<void(std::size_t)> closeReset{test_hooks::BeforeRenamedClose};
    TempFolder folder;
    TRunContext run;
    TScriptedHost host;
    std::string archive = folder / "archive.dt";
};
