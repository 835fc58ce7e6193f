// The extraction's memory follows neither the lengths an archive claims nor the real length of
// an entry: one bounded buffer carries every entry's data.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/archive_bytes.h"
#include "common/hostile_batch.h"
#include "engine/copy_stream.h"
#include "engine/extract_archive_win.h"
#include "engine/run_context.h"
#include "global/handles_win.h"
#include "global/dialog_buttons.h"
#include "global/wide_win.h"
#include "support/large_archive.h"
#include "support/process.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace {

constexpr wchar_t kReportVariable[] = L"HOSTILE_MEMORY_REPORT";
constexpr std::size_t kLargeEntry = std::size_t{8} << 20;
// What a run of extractions may add besides the buffer and the table: the reader's own small
// buffer, file handles, names, the heap's bookkeeping.
constexpr std::size_t kSlack = std::size_t{512} << 10;

std::size_t PeakWorkingSet() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    return K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.PeakWorkingSetSize : 0;
}

void Extract(const std::string& archive, const std::string& installDir) {
    TRunContext run;
    run.InstallDir = installDir;
    TScriptedHost host;
    TMessages messages;
    ExtractArchive(archive, messages, run, host);
}

// Runs in a process of its own (the test below starts it), so that what other tests used before
// cannot hide growth under an earlier peak. Everything it extracts is on disk before it measures.
TEST(HostileMemory, DISABLED_MeasuredInAFreshProcess) {
    wchar_t report[MAX_PATH + 1];
    ASSERT_NE(GetEnvironmentVariableW(kReportVariable, report, MAX_PATH + 1), 0u) << "started by the test below";
    TempFolder folder;
    const std::string installDir = folder / "out";
    std::vector<std::string> archives;
    std::size_t largestArchive = 0;
    {
        const std::vector<THostileArchive> batch = HugeClaimsBatch();
        for (std::size_t i = 0; i < batch.size(); ++i) {
            archives.push_back(folder / (std::to_string(i) + ".dt"));
            WriteTestFile(archives.back(), batch[i].Bytes);
            largestArchive = std::max(largestArchive, batch[i].Bytes.size());
        }
    }
    archives.push_back(folder / "large.dt");
    WriteLargeArchive(archives.back(), {{"%InstallDir%\\large.bin"}, kLargeEntry});
    // Once through the code that every extraction takes before it needs its buffer: an entry
    // whose block lies beyond the end.
    const std::string warmUp = folder / "warm-up.dt";
    TArchiveBytes bytes;
    WriteTestFile(warmUp, bytes.Int32(1).Entry("%InstallDir%\\w.txt", 1 << 20).Bytes());
    Extract(warmUp, installDir);

    const std::size_t before = PeakWorkingSet();
    for (const std::string& archive : archives) Extract(archive, installDir);
    const std::size_t after = PeakWorkingSet();

    FILE* out = _wfopen(report, L"w");
    ASSERT_NE(out, nullptr);
    std::fprintf(out, "%zu %zu %zu %zu\n", before, after, largestArchive, archives.size());
    std::fclose(out);
}

TEST(HostileMemory, HugeClaimedLengthsDoNotGrowThePeakWorkingSet) {
    TempFolder folder;
    const std::string report = folder / "memory.txt";
    const BOOL set = SetEnvironmentVariableW(kReportVariable, Widen(report).c_str());
    ASSERT_TRUE(set);
    driver::ChildProcess measuring(driver::SiblingPath("win_tests.exe"),
                                   "--gtest_filter=HostileMemory.DISABLED_MeasuredInAFreshProcess"
                                   " --gtest_also_run_disabled_tests");
    SetEnvironmentVariableW(kReportVariable, nullptr);
    ASSERT_TRUE(measuring.WaitForExit(180000)) << "the measuring process did not end";
    ASSERT_EQ(measuring.ExitCode(), 0u);

    std::size_t before = 0, after = 0, table = 0, count = 0;
    const std::string numbers = ReadBytes(report);
    ASSERT_EQ(std::sscanf(numbers.c_str(), "%zu %zu %zu %zu", &before, &after, &table, &count), 4) << numbers;
    ASSERT_GT(before, 0u);
    std::printf("peak working set over %zu extractions: %zu KiB before, %zu KiB after (+%zu KiB)\n", count,
                before >> 10, after >> 10, (after - before) >> 10);
    // The table is no larger than its archive.
    EXPECT_LE(after - before, kCopyBufferSize + table + kSlack);
}

}  // namespace
