// The program killed while it writes over a held target in place: the target's old bytes wait
// beside it under our temporary name, and the next run that writes the target clears them away.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "common/archive_bytes.h"
#include "global/wide_win.h"
#include "support/held_file.h"
#include "support/extract_once.h"
#include "support/kill_once_begun.h"
#include "support/private_records.h"
#include "support/process.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace {

constexpr std::size_t kSize = 3 << 20;
constexpr std::size_t kStandStillAfter = 1 << 20;  // as the helper does
constexpr DWORD kBoundMs = 60000;

TEST(KilledInPlace, TheOldBytesWaitBesideTheTargetUntilALaterRunWritesIt) {
    TempFolder folder;
    const std::string install = folder / "install";
    const std::string target = install + "\\held.bin";
    const std::string archive = folder / "archive.dt";
    const TPrivateRecords records(folder / "records");
    ASSERT_TRUE(CreateDirectoryW(Widen(install).c_str(), nullptr));
    const std::string old = Pattern(kSize, 1);
    const std::string data = Pattern(kSize, 2);
    WriteTestFile(target, old);
    WriteTestFile(archive, SoundArchive({{"%InstallDir%\\held.bin", data}}).Bytes());

    {
        driver::HeldFile holder(target, driver::HeldFile::TSharing::ReadWrite);
        ASSERT_TRUE(holder.Holding());
        driver::ChildProcess extraction(driver::SiblingPath("slow_extract.exe"),
                                        "\"" + archive + "\" \"" + install + "\" in-place");
        // Once the first MiB of the target is new: the write over it stands still there.
        ASSERT_TRUE(KillOnceBegun(
            extraction,
            [&] { return ReadBytes(target).compare(0, kStandStillAfter, data, 0, kStandStillAfter) == 0; },
            kBoundMs))
            << "the target was not written in place";
    }

    // The target is half new, half old; its old bytes lie beside it, whole.
    const std::string now = ReadBytes(target);
    ASSERT_EQ(now.size(), kSize);
    EXPECT_TRUE(now.compare(kStandStillAfter, kSize - kStandStillAfter, old, kStandStillAfter) == 0);
    const std::vector<std::string> left = TemporaryFilesBelow(folder.Path());
    ASSERT_EQ(left.size(), 2u) << "the new contents and the copy of the old ones";
    const auto copies = std::count_if(left.begin(), left.end(), [&](const std::string& path) {
        return path.starts_with(install + "\\~held.bin.") && ReadBytes(path) == old;
    });
    EXPECT_EQ(copies, 1) << "no copy of the old bytes beside the target";

    // A later run writes the target, and what the killed one left for it goes.
    EXPECT_EQ(ExtractOnce(archive, install), "");
    EXPECT_TRUE(ReadBytes(target) == data);
    EXPECT_EQ(TemporaryFilesBelow(folder.Path()), std::vector<std::string>{});
}

}  // namespace
