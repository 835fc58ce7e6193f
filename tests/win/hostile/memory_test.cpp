// The extraction's memory follows neither the lengths an archive claims nor the real length of
// an entry: bounded buffers, one for each worker, carry every entry's data.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/archive_bytes.h"
#include "common/hostile_batch.h"
#include "engine/entry_workers_win.h"
#include "global/handles_win.h"
#include "global/dialog_buttons.h"
#include "global/wide_win.h"
#include "support/extract_once.h"
#include "support/large_archive.h"
#include "support/process.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace {

constexpr wchar_t kReportVariable[] = L"HOSTILE_MEMORY_REPORT";
constexpr std::size_t kLargeEntry = std::size_t{8} << 20;
// What a run of extractions may add besides the table: the reader's own small buffer, file
// handles, names, the heap's bookkeeping.
constexpr std::size_t kSlack = std::size_t{512} << 10;
// Each extraction starts its worker threads anew. Wine keeps what an exited thread had of its own
// (its stacks, about 700 KiB, whatever the stack size asked for) until a later thread ends, so the
// threads of one extraction may still hold it while the next one's run: a cost per thread, the
// same whatever an archive claims.
constexpr std::size_t kExitedThread = std::size_t{768} << 10;

std::size_t PeakWorkingSet() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    return K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.PeakWorkingSetSize : 0;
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
    // Once through the code that every extraction takes: a sound entry, whose writing starts the
    // worker threads, and each takes its buffer. A thread costs the same whatever the archive
    // claims (under Wine about 700 KiB of its own), and so do the buffers: what the extractions
    // below may add to that is their tables.
    const std::string warmUp = folder / "warm-up.dt";
    WriteTestFile(warmUp, SoundArchive({{"%InstallDir%\\w.txt", "w"}}).Bytes());
    ExtractOnce(warmUp, installDir);

    const std::size_t before = PeakWorkingSet();
    for (const std::string& archive : archives) ExtractOnce(archive, installDir);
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
    // The buffers were taken by the warm-up; the table is no larger than its archive.
    EXPECT_LE(after - before, table + kSlack + kEntryWorkers * kExitedThread);
}

}  // namespace
