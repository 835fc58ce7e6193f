// A target that another program holds open with write sharing is written over in place; a disk
// that fills up while it grows must not leave it half new and half old.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

#include "common/archive_bytes.h"
#include "engine/extract_archive_win.h"
#include "engine/run_context.h"
#include "engine/test_hooks_win.h"
#include "global/dialog_buttons.h"
#include "global/ui_texts.h"
#include "global/wide_win.h"
#include "support/disk_sink.h"
#include "support/extraction_test.h"
#include "support/held_file.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace {

// Extracts one entry over a target of 10000 old bytes that another program holds open with write
// sharing, while a counted disk budget decides how much can be written. The fixture puts the old
// file in place, and each test then takes hold of it, sets the budget and scripts the host's
// answers before it extracts. The holder is released before the target's bytes are compared.
class HeldTargetTest : public ExtractionTest {
protected:
    void SetUp() override {
        ExtractionTest::SetUp();
        ASSERT_TRUE(CreateDirectoryW(Widen(run.InstallDir).c_str(), nullptr));
        // Small blocks spread a 30000-byte entry over eight writes, seven full ones and a last one
        // of 1328 bytes, so room can run out partway.
        test_hooks::CopyBufferSize = [] { return std::size_t{4096}; };
        TDiskSink::WriteTo(disk);
        WriteTestFile(target, old);
    }
    std::string ExtractHeld(const std::string& data) {
        return Extract(SoundArchive({{"%InstallDir%\\held.bin", data}}));
    }

    TDisk disk;
    std::string target = folder / "install\\held.bin";
    const std::string old = std::string(10000, 'o');
};

TEST_F(HeldTargetTest, DiskFullWhileItGrowsKeepsTheOldBytes) {
    driver::HeldFile holder(target, driver::HeldFile::TSharing::ReadWrite);
    ASSERT_TRUE(holder.Holding());
    const std::string data(30000, 'n');
    disk.Free = 30000 + 5000;  // the temporary file fits; the target's growth by 20000 does not
    host.Answers = {mrIgnore};

    // Ignore skips the entry and leaves no error text, so only the question count below shows that
    // the write failed.
    EXPECT_EQ(ExtractHeld(data), "");

    holder.Release();
    EXPECT_EQ(host.Questions.size(), 1u);
    EXPECT_TRUE(ReadBytes(target) == old) << "the held file was damaged";
}

TEST_F(HeldTargetTest, RetryWithRoomWritesIt) {
    driver::HeldFile holder(target, driver::HeldFile::TSharing::ReadWrite);
    ASSERT_TRUE(holder.Holding());
    const std::string data(30000, 'n');
    disk.Free = 30000 + 5000;
    host.Answers = {mrRetry};
    // Room appears only while the question is open, so the first attempt still fails and the retry
    // succeeds.
    host.OnAsk = [&] { disk.Free = 1 << 20; };

    EXPECT_EQ(ExtractHeld(data), "");

    holder.Release();
    EXPECT_EQ(host.Questions.size(), 1u);
    EXPECT_TRUE(ReadBytes(target) == data);
}

TEST_F(HeldTargetTest, ShorterEntryIsWrittenOverAndCut) {
    driver::HeldFile holder(target, driver::HeldFile::TSharing::ReadWrite);
    ASSERT_TRUE(holder.Holding());
    disk.Free = 1 << 20;
    EXPECT_EQ(ExtractHeld("short"), "");
    holder.Release();
    EXPECT_TRUE(host.Questions.empty());
    // Five bytes go over 10000: without the cut, 9995 old ones would follow them.
    EXPECT_EQ(ReadBytes(target), "short");
}

}  // namespace
