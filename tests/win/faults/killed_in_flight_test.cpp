// The program killed while several entries are in flight: some committed, some written whole into
// their temporary files and waiting for their turn, one half written. Only the committed targets
// changed, only temporary files of ours are left (in the run's staging folder inside the target
// folder), and the next run of another update clears them away before it writes.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <set>
#include <string>

#include "common/archive_bytes.h"
#include "engine/temp_names.h"
#include "global/wide_win.h"
#include "support/extract_once.h"
#include "support/kill_once_begun.h"
#include "support/private_records.h"
#include "support/process.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace {

constexpr int kCount = 10;
constexpr int kLarge = 5;
constexpr std::int64_t kLargeSize = 4 << 20;
constexpr std::int64_t kStandStillAfter = 1 << 20;  // as the helper does
// The helper stands still before the third entry's turn; entries 3 to 9 are handed to the workers
// then (the engine's kMaxEntriesInFlight from the second entry on). As in the program, the workers
// commit entries 3 and 4 ahead of their turns; the large entry 5 stands still half written, and
// entries 6 to 9 wait written whole behind it.
constexpr int kFirstInFlight = kLarge;
constexpr int kLastInFlight = 9;
constexpr DWORD kBoundMs = 60000;

std::string Name(int entry) { return NumberedName(entry, ".bin"); }
std::string Old(int entry) { return "old " + std::to_string(entry); }
constexpr std::int64_t kSmallSize = 3000;  // and a few bytes more
std::string New(int entry) {
    return Pattern(static_cast<std::size_t>(entry == kLarge ? kLargeSize : kSmallSize + entry), entry);
}

TEST(KilledInFlight, OnlyOurTemporaryFilesAreLeftAndTheNextRunClearsThem) {
    TempFolder folder;
    const std::string install = folder / "install";
    const std::string archive = folder / "archive.dt";
    const TPrivateRecords records(folder / "records");
    ASSERT_TRUE(CreateDirectoryW(Widen(install).c_str(), nullptr));
    TEntries entries;
    for (int k = 1; k <= kCount; ++k) {
        WriteTestFile(install + "\\" + Name(k), Old(k));
        entries.push_back({"%InstallDir%\\" + Name(k), New(k)});
    }
    WriteTestFile(archive, SoundArchive(entries).Bytes());

    {
        driver::ChildProcess extraction(driver::SiblingPath("slow_extract.exe"),
                                        "\"" + archive + "\" \"" + install + "\" in-flight");
        // Once the entry before the large one is committed and every entry in flight has its
        // temporary file, whole, or the large one standing still after its first MiB.
        std::vector<std::string> temporary;
        ASSERT_TRUE(KillOnceBegun(
            extraction,
            [&] {
                temporary = TemporaryFilesBelow(install);
                std::set<int> whole;
                bool standingStill = false;
                for (const std::string& path : temporary) {
                    const std::string file = path.substr(path.rfind('\\') + 1);
                    const std::int64_t size = FileSize(path);
                    for (int k = kFirstInFlight; k <= kLastInFlight; ++k) {
                        if (!IsTempNameFor(file, Name(k))) continue;
                        if (k == kLarge) standingStill = size >= kStandStillAfter;
                        else if (size == static_cast<std::int64_t>(New(k).size())) whole.insert(k);
                    }
                }
                return temporary.size() == static_cast<std::size_t>(kLastInFlight - kFirstInFlight + 1) &&
                       whole.size() == static_cast<std::size_t>(kLastInFlight - kFirstInFlight) && standingStill &&
                       FileSize(install + "\\" + Name(kFirstInFlight - 1)) ==
                           static_cast<std::int64_t>(New(kFirstInFlight - 1).size());
            },
            kBoundMs))
            << temporary.size() << " temporary files";
    }

    for (int k = 1; k < kFirstInFlight; ++k) EXPECT_TRUE(ReadBytes(install + "\\" + Name(k)) == New(k)) << k;
    for (int k = kFirstInFlight; k <= kCount; ++k) EXPECT_EQ(ReadBytes(install + "\\" + Name(k)), Old(k)) << k;
    // Each left-over file is ours, for one target in flight, and no other file appeared.
    std::set<int> leftFor;
    const std::vector<std::string> staging = StagingFoldersBelow(folder.Path());
    ASSERT_EQ(staging.size(), 1u);
    EXPECT_EQ(staging[0].substr(0, staging[0].rfind('\\')), install);
    EXPECT_EQ(StagingRecordsNaming(install).size(), 1u);
    for (const std::string& path : TemporaryFilesBelow(folder.Path())) {
        ASSERT_EQ(path.substr(0, path.rfind('\\')), staging[0]) << path;
        const std::string file = path.substr(path.rfind('\\') + 1);
        for (int k = 1; k <= kCount; ++k) {
            if (!IsTempNameFor(file, Name(k))) continue;
            leftFor.insert(k);
            const std::int64_t size = FileSize(path);
            if (k == kLarge) {
                EXPECT_GE(size, kStandStillAfter);
                EXPECT_LT(size, kLargeSize);
            } else {
                EXPECT_TRUE(ReadBytes(path) == New(k)) << file;
            }
        }
    }
    std::set<int> inFlight;
    for (int k = kFirstInFlight; k <= kLastInFlight; ++k) inFlight.insert(k);
    EXPECT_EQ(leftFor, inFlight);

    // A later update of other files, elsewhere, removes what the killed run left before it writes.
    const std::string otherInstall = folder / "other";
    const std::string otherArchive = folder / "other.dt";
    ASSERT_TRUE(CreateDirectoryW(Widen(otherInstall).c_str(), nullptr));
    WriteTestFile(otherArchive, SoundArchive({{"%InstallDir%\\other.bin", "other"}}).Bytes());
    EXPECT_EQ(ExtractOnce(otherArchive, otherInstall), "");
    EXPECT_EQ(ReadBytes(otherInstall + "\\other.bin"), "other");
    EXPECT_EQ(TemporaryFilesBelow(folder.Path()), std::vector<std::string>{});
    EXPECT_EQ(StagingFoldersBelow(folder.Path()), std::vector<std::string>{});
    EXPECT_EQ(StagingRecordsNaming(install), std::vector<std::string>{});
    for (int k = kFirstInFlight; k <= kCount; ++k) EXPECT_EQ(ReadBytes(install + "\\" + Name(k)), Old(k)) << k;

    // The next run of this update writes every target.
    EXPECT_EQ(ExtractOnce(archive, install), "");
    for (int k = 1; k <= kCount; ++k) EXPECT_TRUE(ReadBytes(install + "\\" + Name(k)) == New(k)) << k;
    EXPECT_EQ(TemporaryFilesBelow(folder.Path()), std::vector<std::string>{});
    EXPECT_EQ(StagingFoldersBelow(folder.Path()), std::vector<std::string>{});
}

}  // namespace
