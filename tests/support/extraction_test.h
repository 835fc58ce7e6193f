// The fixture of the extraction tests: a fresh folder holding the archive and the installation
// folder "install" (which "%InstallDir%" names), the byte counts at 0, a scripted host, the
// engine's test hooks cleared at the end, and the check that no temporary file stays behind,
// whatever happened.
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
    void TearDown() override { EXPECT_EQ(TemporaryFilesBelow(folder.Path()), std::vector<std::string>{}); }

    // Writes the archive and extracts it; the stored message, empty when all went well.
    std::string Extract(const TArchiveBytes& bytes) {
        WriteTestFile(archive, bytes.Bytes());
        TMessages messages;
        ExtractArchive(archive, messages, run, host);
        return messages.Error;
    }
    std::string Target(const std::string& name) const { return run.InstallDir + "\\" + name; }

    const HookReset<std::uint64_t()> clockReset{test_hooks::ExtractionClock};
    const HookReset<std::size_t()> bufferReset{test_hooks::CopyBufferSize};
    const HookReset<std::unique_ptr<IByteSink>(std::unique_ptr<IByteSink>)> sinkReset{test_hooks::WrapSink};
    TempFolder folder;
    TRunContext run;
    TScriptedHost host;
    std::string archive = folder / "archive.dt";
};
