// The program killed in the middle of a large entry: the old file stays whole under its name,
// and only the killed entry's temporary file is left behind.
#include <gtest/gtest.h>

#include <windows.h>

#include "common/archive_bytes.h"
#include "global/handles_win.h"
#include "global/wide_win.h"
#include "support/kill_once_begun.h"
#include "support/large_archive.h"
#include "support/private_records.h"
#include "support/process.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace {

constexpr std::int32_t kEntrySize = 256 << 20;
constexpr DWORD kBoundMs = 60000;

TEST(KilledMidEntry, OldFileStaysWholeAndOnlyTheEntrysTemporaryFileIsLeft) {
    TempFolder folder;
    const std::string install = folder / "install";
    const std::string target = install + "\\big.bin";
    const std::string archive = folder / "archive.dt";
    const TPrivateRecords records(folder / "records");
    ASSERT_TRUE(CreateDirectoryW(Widen(install).c_str(), nullptr));
    std::string old(1 << 20, ' ');
    for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<char>(i * 31 % 251);
    WriteTestFile(target, old);
    WriteLargeArchive(archive, {{"%InstallDir%\\big.bin"}, kEntrySize});

    driver::ChildProcess extraction(driver::SiblingPath("slow_extract.exe"), "\"" + archive + "\" \"" + install + "\"");

    // Once the entry's temporary file has started to grow.
    std::vector<std::string> temporary;
    ASSERT_TRUE(KillOnceBegun(
        extraction,
        [&] {
            temporary = TemporaryFilesBelow(install);
            return temporary.size() == 1 && FileSize(temporary[0]) > 0;
        },
        kBoundMs));

    EXPECT_EQ(FileSize(target), static_cast<std::int64_t>(old.size()));
    EXPECT_TRUE(ReadBytes(target) == old) << "the old file changed";
    const std::vector<std::string> left = TemporaryFilesBelow(folder.Path());
    ASSERT_EQ(left, temporary);
    const std::string name = left[0].substr(left[0].rfind('\\') + 1);
    EXPECT_TRUE(name.starts_with("~big.bin.")) << name;
    const std::int64_t size = FileSize(left[0]);
    EXPECT_GT(size, 0);
    EXPECT_LT(size, kEntrySize);
}

}  // namespace
