/*
 * Runs ExtractArchive on archives built byte by byte and compares the error text, the files on
 * disk, the progress in `run` and the calls recorded by the scripted host. An archive is an int32
 * entry count, a table of entries (a skipped 4-byte value, a NUL-terminated path, an int32 offset
 * from the start of the file), and data blocks made of an int32 length and the bytes. Each test
 * sets up targets, held files, host answers and clock hooks first, because Extract runs the
 * extraction to its end before returning.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

#include "common/archive_bytes.h"
#include "engine/extract_archive_win.h"
#include "engine/run_context.h"
#include "engine/test_hooks_win.h"
#include "global/wide_win.h"
#include "global/ui_texts.h"
#include "support/disk_sink.h"
#include "support/extraction_test.h"
#include "support/held_file.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace {

// The attributes these tests compare. Masking with them keeps bits the file system sets by itself,
// such as the archive bit, out of the comparisons.
constexpr DWORD kVisibleAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// Adds ready-made targets to the shared fixture. The parameterized fixtures below derive from it
// and from WithParamInterface, so they keep Existing while their cases run as separate TEST_P
// suites.
class ExtractArchiveTest : public ExtractionTest {
protected:
    // An existing target, made before the extraction.
    void Existing(const std::string& name, const std::string& bytes, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
        // The install folder is not there until an extraction creates it, so a target made
        // beforehand needs it first. The result is ignored because a second call in the same test
        // finds the folder already present.
        CreateDirectoryW(Widen(run.InstallDir).c_str(), nullptr);
        WriteTestFile(Target(name), bytes);
        SetAttributes(Target(name), attributes);
        // Confirms that each requested attribute really took hold, since a test about a read-only
        // target would prove nothing on a normal one. A failed ASSERT returns from this helper
        // only; the calling test goes on, already marked as failed.
        ASSERT_EQ(Attributes(Target(name)) & attributes & kVisibleAttributes, attributes & kVisibleAttributes);
    }
};

TEST_F(ExtractArchiveTest, WritesEachEntryAndReportsIt) {
    const TArchiveBytes bytes = SoundArchive({{"%InstallDir%\\a.txt", "abc"}, {"%InstallDir%\\b.bin", "hello"}});
    // With the total equal to the gauge maximum, a position is simply the number of bytes done: 3
    // after "abc", then 3 + 5 = 8 after "hello".
    run.TotalBytes = 1000;
    host.GaugeMaximum = 1000;

    EXPECT_EQ(Extract(bytes), "");

    EXPECT_EQ(ReadBytes(Target("a.txt")), "abc");
    EXPECT_EQ(ReadBytes(Target("b.bin")), "hello");
    EXPECT_EQ(host.Captions, (std::vector<std::string>{"Файл: a.txt...", "Файл: b.bin..."}));
    EXPECT_EQ(run.DoneBytes, 8);
    EXPECT_EQ(host.PositionCalls, (std::vector<std::int32_t>{3, 8}));
    EXPECT_EQ(host.ProcessCalls, 3);  // after each entry, and once at the end
    EXPECT_EQ(host.PausedReads, 1);
    EXPECT_TRUE(host.Questions.empty());
}

TEST_F(ExtractArchiveTest, TheThirtyEightByteExampleWritesThreeBytes) {
    const TArchiveBytes bytes = SoundArchive({{"%InstallDir%\\a.txt", "xyz"}});
    // The size adds up as 4 for the count, 27 for the entry (4 skipped, 18 of path, 1 NUL, 4 of
    // offset), 4 for the length and 3 of data. It pins down the layout that the offsets in later
    // tests are computed from.
    ASSERT_EQ(bytes.Size(), 38u);
    EXPECT_EQ(Extract(bytes), "");
    EXPECT_EQ(ReadBytes(Target("a.txt")), "xyz");
    EXPECT_EQ(run.DoneBytes, 3);
}

// Both byte counts are beyond 32 bits, so the scaling has to be done in 64 bits. The total is
// three times the gauge maximum, which makes the position a third of the bytes done: (3 * 2^30 +
// 3) / 3 = 1073741825.
TEST_F(ExtractArchiveTest, GaugePositionIsScaledWithTheTotal) {
    run.TotalBytes = 3LL * std::numeric_limits<std::int32_t>::max();
    run.DoneBytes = 3LL << 30;
    host.GaugeMaximum = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(Extract(SoundArchive({{"%InstallDir%\\a.txt", "abc"}})), "");
    EXPECT_EQ(run.DoneBytes, (3LL << 30) + 3);
    EXPECT_EQ(host.PositionCalls, (std::vector<std::int32_t>{static_cast<std::int32_t>(((3LL << 30) + 3) / 3)}));
}

TEST_F(ExtractArchiveTest, ArchiveThatCannotBeOpened) {
    TMessages messages;
    // Called directly, since Extract takes the bytes of an archive and here none is to exist. An
    // archive that cannot be opened ends the call without the end-of-archive wait, unlike a format
    // error.
    ExtractArchive(archive, messages, run, host);
    EXPECT_EQ(messages.Error, texts::ArchiveReadError(archive));
    EXPECT_EQ(host.ProcessCalls, 0);
}

TEST_F(ExtractArchiveTest, ArchiveHeldWithoutSharingCannotBeOpened) {
    WriteTestFile(archive, SoundArchive({{"%InstallDir%\\a.txt", "abc"}}).Bytes());
    driver::HeldFile holder(archive, driver::HeldFile::TSharing::None);
    // Without a working hold the archive would open normally and the test would check something
    // else.
    ASSERT_TRUE(holder.Holding());
    TMessages messages;
    ExtractArchive(archive, messages, run, host);
    EXPECT_EQ(messages.Error, texts::ArchiveReadError(archive));
    // The archive is opened before any folder is made, so a failed open leaves no trace on disk.
    EXPECT_FALSE(FolderExists(run.InstallDir));
}

// A 0-byte file is what a browser leaves under the final name while it downloads: not an update.
TEST_F(ExtractArchiveTest, EmptyArchiveIsAFormatErrorAndStillWaits) {
    EXPECT_EQ(Extract(TArchiveBytes{}), texts::ArchiveFormatError(archive));
    EXPECT_FALSE(FolderExists(run.InstallDir));
    EXPECT_EQ(host.ProcessCalls, 1);
    EXPECT_EQ(host.PausedReads, 1);
}

class ExtractArchiveCountTest : public ExtractArchiveTest, public ::testing::WithParamInterface<std::int32_t> {};

// The count is the first int32 of the file, so overwriting offset 0 changes it and leaves the
// table and the data as they were. The empty caption list shows that the refusal comes before the
// first entry is handled.
TEST_P(ExtractArchiveCountTest, CountOutsideTheRangeIsAFormatError) {
    TArchiveBytes bytes = SoundArchive({{"%InstallDir%\\a.txt", "abc"}});
    bytes.SetInt32At(0, GetParam());
    EXPECT_EQ(Extract(bytes), texts::ArchiveFormatError(archive));
    EXPECT_FALSE(FolderExists(run.InstallDir));
    EXPECT_TRUE(host.Captions.empty());
    EXPECT_EQ(host.ProcessCalls, 1);  // the end-of-archive wait still runs
}

// 0 and 1025 are the nearest values outside the accepted range of 1 to 1024. The negative ones
// must not slip through as large unsigned numbers or as a loop that runs zero times.
INSTANTIATE_TEST_SUITE_P(Counts, ExtractArchiveCountTest,
                         ::testing::Values(0, 1025, -1, std::numeric_limits<std::int32_t>::min()));

// The upper end of the range. All 1024 entries point at one shared 1-byte block right after the
// table, and i % 4 spreads them over f0 to f3, so each file is written 256 times. Repeated targets
// are no error, and every write counts towards DoneBytes.
TEST_F(ExtractArchiveTest, CountOf1024IsAccepted) {
    TArchiveBytes bytes;
    bytes.Int32(1024);
    std::size_t tableEnd = 4;
    // The offset of the block must be known before the entries that store it are written, so the
    // table is measured in a first pass with the same names.
    for (int i = 0; i < 1024; ++i) tableEnd += EntrySize("%InstallDir%\\f" + std::to_string(i % 4));
    for (int i = 0; i < 1024; ++i) bytes.Entry("%InstallDir%\\f" + std::to_string(i % 4), static_cast<std::int32_t>(tableEnd));
    bytes.Block("1");
    EXPECT_EQ(Extract(bytes), "");
    EXPECT_EQ(host.Captions.size(), 1024u);
    EXPECT_EQ(ReadBytes(Target("f3")), "1");
    EXPECT_EQ(run.DoneBytes, 1024);
}

struct TFolderCase {
    std::string StoredPath;
    std::string Caption;
    // A function, because the expected folder can depend on the install folder, which is known
    // only while the test runs.
    std::function<std::string(const std::string& installDir)> Folder;
};

class ExtractArchiveFolderTest : public ExtractArchiveTest, public ::testing::WithParamInterface<TFolderCase> {};

// The caption is set before the folder is created, so the failing entry is still announced. The
// error then ends the call: the second entry is not reached, nothing is counted and the
// end-of-archive wait is left out.
TEST_P(ExtractArchiveFolderTest, FolderThatCannotBeMadeEndsTheCall) {
    // A plain file called "file" makes it impossible to create the folder "file\sub" in the first
    // case.
    Existing("file", "a file, not a folder");
    const TArchiveBytes bytes = SoundArchive({{GetParam().StoredPath, "abc"}, {"%InstallDir%\\later.txt", "x"}});
    EXPECT_EQ(Extract(bytes), texts::FolderCreateError(GetParam().Folder(run.InstallDir)));
    EXPECT_EQ(host.Captions, std::vector<std::string>{GetParam().Caption});
    EXPECT_FALSE(FileExists(Target("later.txt")));
    EXPECT_EQ(host.ProcessCalls, 0);
    EXPECT_EQ(run.DoneBytes, 0);
}

// The Q: case relies on the machine having no such drive. The last two paths have no folder name
// in front of the file name and fail in the same way.
INSTANTIATE_TEST_SUITE_P(
    Folders, ExtractArchiveFolderTest,
    ::testing::Values(
        TFolderCase{"%InstallDir%\\file\\sub\\x.txt", "Файл: x.txt...", [](auto& dir) { return dir + "\\file\\sub"; }},
        TFolderCase{"Q:\\missing\\x.txt", "Файл: x.txt...", [](auto&) { return std::string("Q:\\missing"); }},
        TFolderCase{"x.txt", "Файл: x.txt...", [](auto&) { return std::string(); }},
        TFolderCase{"\\x.txt", "Файл: x.txt...", [](auto&) { return std::string(); }}));

// Each archive names the target "t.txt" and fails while its data is read.
struct TReadFailureCase {
    const char* Name;
    std::function<TArchiveBytes()> Build;
};

const std::string kTargetPath = "%InstallDir%\\t.txt";

// Returns only the count and the table, so whatever a case appends lands directly behind them, at
// AfterOneEntry().
TArchiveBytes OneEntryAt(std::int32_t offset) {
    TArchiveBytes bytes;
    bytes.Int32(1).Entry(kTargetPath, offset);
    return bytes;
}

// The offset just past a one-entry table: 4 for the count plus 27 for the entry gives 31.
std::int32_t AfterOneEntry() { return static_cast<std::int32_t>(4 + EntrySize(kTargetPath)); }

class ExtractArchiveReadFailureTest : public ExtractArchiveTest,
                                      public ::testing::WithParamInterface<TReadFailureCase> {};

// The data has to be read completely before the target is touched. Both the contents and the
// read-only attribute are checked, because clearing the attribute too early would also change a
// file that is then never replaced.
TEST_P(ExtractArchiveReadFailureTest, FailedReadLeavesTheTargetAsItWas) {
    const std::string old = "the old contents\r\n";
    Existing("t.txt", old, FILE_ATTRIBUTE_READONLY);

    EXPECT_EQ(Extract(GetParam().Build()), texts::ArchiveEntryReadError(archive, Target("t.txt")));

    EXPECT_EQ(ReadBytes(Target("t.txt")), old);
    EXPECT_TRUE(Attributes(Target("t.txt")) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(host.Captions, std::vector<std::string>{"Файл: t.txt..."});
    EXPECT_EQ(host.ProcessCalls, 0);
    EXPECT_EQ(run.DoneBytes, 0);
}

// The cases fail at successive stages: finding the block, reading its length, accepting the
// length, reading the data. In LengthCutShort the explicit size 2 keeps the zero byte, which would
// otherwise end the literal. DataCutShort keeps the length 12 but only 5 of the 12 bytes: 31 + 4 +
// 5 = 40. The generator's names may hold only letters, digits and underscores, as GoogleTest
// requires.
INSTANTIATE_TEST_SUITE_P(
    Reads, ExtractArchiveReadFailureTest,
    ::testing::Values(
        TReadFailureCase{"OffsetBeyondTheEnd", [] { return OneEntryAt(100000); }},
        TReadFailureCase{"NegativeOffset", [] { return OneEntryAt(-4); }},
        TReadFailureCase{"LengthCutShort", [] { return OneEntryAt(AfterOneEntry()).Raw(std::string("\x05\x00", 2)); }},
        TReadFailureCase{"NegativeLength", [] { return OneEntryAt(AfterOneEntry()).Int32(-1).Raw("data"); }},
        TReadFailureCase{"DataCutShort", [] { return OneEntryAt(AfterOneEntry()).Block("new contents").CutTo(
                                                   static_cast<std::size_t>(AfterOneEntry()) + 4 + 5); }}),
    [](const auto& info) { return std::string(info.param.Name); });

class ExtractArchiveAttributeTest : public ExtractArchiveTest, public ::testing::WithParamInterface<DWORD> {};

// Windows refuses to open a read-only file for writing, and to overwrite a hidden or system file
// unless the same attributes are passed, so they have to be dealt with first. The old text is
// longer than the new one, so a leftover tail would show.
TEST_P(ExtractArchiveAttributeTest, TargetWithAttributesIsReplacedByANormalFile) {
    Existing("t.txt", "old and longer than the new one", GetParam());
    EXPECT_EQ(Extract(SoundArchive({{kTargetPath, "new"}})), "");
    EXPECT_EQ(ReadBytes(Target("t.txt")), "new");
    EXPECT_EQ(Attributes(Target("t.txt")) & kVisibleAttributes, 0u);
    EXPECT_TRUE(host.Questions.empty());
}

INSTANTIATE_TEST_SUITE_P(Attributes, ExtractArchiveAttributeTest,
                         ::testing::Values(FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM,
                                           kVisibleAttributes));

TEST_F(ExtractArchiveTest, HeldTargetIsAskedAboutAndRetryAfterReleaseWritesIt) {
    Existing("t.txt", "old");
    driver::HeldFile holder(Target("t.txt"), driver::HeldFile::TSharing::None);
    ASSERT_TRUE(holder.Holding());
    host.Answers = {mrRetry};
    // The hold is released while the question is being asked, so the retry that follows finds the
    // target free. The second entry shows that the extraction then goes on as usual.
    host.OnAsk = [&] { holder.Release(); };

    EXPECT_EQ(Extract(SoundArchive({{kTargetPath, "new data"}, {"%InstallDir%\\next.txt", "n"}})), "");

    ASSERT_EQ(host.Questions.size(), 1u);
    EXPECT_EQ(host.Questions[0].Text, texts::FileWriteError(Target("t.txt")));
    EXPECT_EQ(host.Questions[0].Buttons, static_cast<unsigned>(mbAbort | mbRetry | mbIgnore));
    EXPECT_EQ(ReadBytes(Target("t.txt")), "new data");
    EXPECT_EQ(ReadBytes(Target("next.txt")), "n");
}

// Nothing releases the file here, so every retry fails and brings a new question. The three
// answers match the three questions, and the last one ends the loop by skipping the entry.
TEST_F(ExtractArchiveTest, RetryWhileStillHeldAsksAgain) {
    Existing("t.txt", "old");
    driver::HeldFile holder(Target("t.txt"), driver::HeldFile::TSharing::None);
    ASSERT_TRUE(holder.Holding());
    host.Answers = {mrRetry, mrRetry, mrIgnore};

    EXPECT_EQ(Extract(SoundArchive({{kTargetPath, "new data"}})), "");

    EXPECT_EQ(host.Questions.size(), 3u);
    // The hold shares nothing, so the test itself cannot read the file until it is released.
    holder.Release();
    EXPECT_EQ(ReadBytes(Target("t.txt")), "old");
}

class ExtractArchiveSkipTest : public ExtractArchiveTest, public ::testing::WithParamInterface<int> {};

// Ignore, and the Cancel of a question closed because the program is ending, both skip.
TEST_P(ExtractArchiveSkipTest, SkippedTargetStaysAndStillCounts) {
    Existing("t.txt", "old");
    driver::HeldFile holder(Target("t.txt"), driver::HeldFile::TSharing::None);
    ASSERT_TRUE(holder.Holding());
    host.Answers = {GetParam()};

    EXPECT_EQ(Extract(SoundArchive({{kTargetPath, "new data"}, {"%InstallDir%\\next.txt", "n"}})), "");

    holder.Release();
    EXPECT_EQ(host.Questions.size(), 1u);
    EXPECT_EQ(ReadBytes(Target("t.txt")), "old");
    EXPECT_EQ(ReadBytes(Target("next.txt")), "n");
    // A skipped entry is counted in full so that the gauge can still reach its end: 8 bytes for
    // "new data" and 1 for "n".
    EXPECT_EQ(run.DoneBytes, 9);
    EXPECT_EQ(host.PositionCalls, (std::vector<std::int32_t>{8, 9}));
}

INSTANTIATE_TEST_SUITE_P(Answers, ExtractArchiveSkipTest, ::testing::Values(mrIgnore, mrCancel));

// Abort turns the text of the question into the error of the whole call. Unlike a skipped entry,
// the aborted one is not counted, the next one is not written and the end-of-archive wait does not
// run.
TEST_F(ExtractArchiveTest, AbortStoresTheQuestionAndEndsTheCall) {
    Existing("t.txt", "old");
    driver::HeldFile holder(Target("t.txt"), driver::HeldFile::TSharing::None);
    ASSERT_TRUE(holder.Holding());
    host.Answers = {mrAbort};

    EXPECT_EQ(Extract(SoundArchive({{kTargetPath, "new data"}, {"%InstallDir%\\next.txt", "n"}})),
              texts::FileWriteError(Target("t.txt")));

    holder.Release();
    EXPECT_EQ(ReadBytes(Target("t.txt")), "old");
    EXPECT_FALSE(FileExists(Target("next.txt")));
    EXPECT_EQ(run.DoneBytes, 0);
    EXPECT_EQ(host.ProcessCalls, 0);
}

// A holder that shares writing does not block the extraction, so no question is asked. The new
// data is much shorter than the old, so the file must also be cut to 3 bytes.
TEST_F(ExtractArchiveTest, TargetHeldWithWriteSharingIsWrittenAndCutToLength) {
    Existing("t.txt", "old contents, longer than the new ones");
    driver::HeldFile holder(Target("t.txt"), driver::HeldFile::TSharing::ReadWrite);
    ASSERT_TRUE(holder.Holding());

    EXPECT_EQ(Extract(SoundArchive({{kTargetPath, "new"}})), "");

    holder.Release();
    EXPECT_TRUE(host.Questions.empty());
    EXPECT_EQ(ReadBytes(Target("t.txt")), "new");
}

// Simulates a disk with too little room for the first entry. With 4096-byte blocks the 20000 bytes
// take five writes and the 10000 free bytes run out during the third, so the failure comes when
// part of the data is already written and the old target must still survive.
class ExtractArchiveFullDiskTest : public ExtractArchiveTest {
protected:
    void SetUp() override {
        ExtractArchiveTest::SetUp();
        test_hooks::CopyBufferSize = [] { return std::size_t{4096}; };
        TDiskSink::WriteTo(disk);
        disk.Free = 10000;
        Existing("t.txt", "old");
    }
    TArchiveBytes Bytes() const { return SoundArchive({{kTargetPath, data}, {"%InstallDir%\\next.txt", "n"}}); }

    // Changes to Free take effect on later writes, which lets a test make room from inside a
    // question.
    TDisk disk;
    const std::string data = std::string(20000, 'd');
};

TEST_F(ExtractArchiveFullDiskTest, FailedWriteIsAskedAboutAndRetryWritesWhenThereIsRoom) {
    host.Answers = {mrRetry};
    // Makes room for the whole entry before the answer is acted on, so the retry has to write all
    // 20000 bytes from the beginning, not just the rest.
    host.OnAsk = [&] { disk.Free = 1 << 20; };
    EXPECT_EQ(Extract(Bytes()), "");
    ASSERT_EQ(host.Questions.size(), 1u);
    EXPECT_EQ(host.Questions[0].Text, texts::FileWriteError(Target("t.txt")));
    EXPECT_EQ(ReadBytes(Target("t.txt")), data);
    EXPECT_EQ(run.DoneBytes, 20001);
}

TEST_F(ExtractArchiveFullDiskTest, IgnoredFailedWriteLeavesTheTargetAndCounts) {
    host.Answers = {mrIgnore};
    EXPECT_EQ(Extract(Bytes()), "");
    EXPECT_EQ(ReadBytes(Target("t.txt")), "old");
    // The next entry found the disk still full, and was skipped as well.
    EXPECT_EQ(host.Questions.size(), 2u);
    EXPECT_FALSE(FileExists(Target("next.txt")));
    EXPECT_EQ(run.DoneBytes, 20001);
}

TEST_F(ExtractArchiveFullDiskTest, AbortedFailedWriteIsTheError) {
    host.Answers = {mrAbort};
    EXPECT_EQ(Extract(Bytes()), texts::FileWriteError(Target("t.txt")));
    EXPECT_EQ(ReadBytes(Target("t.txt")), "old");
    EXPECT_FALSE(FileExists(Target("next.txt")));
    // The bytes written before the failure are not counted either.
    EXPECT_EQ(run.DoneBytes, 0);
}

// Length 0 is valid data: a missing target is created and an existing one is emptied, while
// DoneBytes does not move.
TEST_F(ExtractArchiveTest, EntryOfLengthZeroYieldsAnEmptyFile) {
    Existing("was.txt", "old");
    EXPECT_EQ(Extract(SoundArchive({{"%InstallDir%\\empty.txt", ""}, {"%InstallDir%\\was.txt", ""}})), "");
    EXPECT_TRUE(FileExists(Target("empty.txt")));
    EXPECT_EQ(ReadBytes(Target("empty.txt")), "");
    EXPECT_EQ(ReadBytes(Target("was.txt")), "");
    EXPECT_EQ(run.DoneBytes, 0);
}

// Offsets are absolute and need not be unique or ascending, so each entry has to seek to its own
// block. The 6 bytes count once per entry, 12 in all.
TEST_F(ExtractArchiveTest, TwoEntriesSharingABlockBothGetIt) {
    const std::int32_t block =
        static_cast<std::int32_t>(4 + EntrySize("%InstallDir%\\one.txt") + EntrySize("%InstallDir%\\two.txt"));
    TArchiveBytes bytes;
    bytes.Int32(2).Entry("%InstallDir%\\one.txt", block).Entry("%InstallDir%\\two.txt", block).Block("shared");
    EXPECT_EQ(Extract(bytes), "");
    EXPECT_EQ(ReadBytes(Target("one.txt")), "shared");
    EXPECT_EQ(ReadBytes(Target("two.txt")), "shared");
    EXPECT_EQ(run.DoneBytes, 12);
}

// A table cut short of its count is a broken download, refused whole, even where the entries it
// kept are complete: the first entry's data block is its own skipped value (3) followed by the
// first bytes of its path, the second's is a skipped value 0.
class ExtractArchiveCutTableTest : public ExtractArchiveTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ExtractArchiveCutTableTest, ACutTableIsAFormatErrorAndWritesNothing) {
    const std::string first = "%InstallDir%\\a.txt";
    const std::string second = "%InstallDir%\\b.txt";
    // Each of these entries takes 27 bytes, so the second starts at 31 and the third at 58. The
    // cut is measured from the start of the third.
    const std::size_t secondAt = 4 + EntrySize(first);
    const std::size_t thirdAt = secondAt + EntrySize(second);
    TArchiveBytes bytes;
    // Handling entries as they are read would write "%In" to a.txt and create an empty b.txt
    // before the cut is noticed. The whole table therefore has to be read before the first entry
    // is handled.
    bytes.Int32(3).Entry(first, 4, 3).Entry(second, static_cast<std::int32_t>(secondAt), 0);
    bytes.Entry("%InstallDir%\\c.txt", 4).CutTo(thirdAt + GetParam());

    EXPECT_EQ(Extract(bytes), texts::ArchiveFormatError(archive));

    EXPECT_FALSE(FileExists(Target("a.txt")));
    EXPECT_FALSE(FileExists(Target("b.txt")));
    EXPECT_FALSE(FileExists(Target("c.txt")));
    EXPECT_TRUE(host.Captions.empty());
    EXPECT_EQ(host.ProcessCalls, 1);  // the end-of-archive wait only
}

// Cut inside the skipped value, after it, inside the path, after the NUL, inside the offset.
INSTANTIATE_TEST_SUITE_P(Cuts, ExtractArchiveCutTableTest, ::testing::Values(0u, 2u, 4u, 10u, 23u, 25u));

TEST_F(ExtractArchiveTest, CyrillicNamesAreCreatedAsStored) {
    EXPECT_EQ(Extract(SoundArchive({{"%InstallDir%\\Папка\\Файл №1.txt", "данные"}})), "");
    const std::string target = Target("Папка\\Файл №1.txt");
    EXPECT_EQ(ReadBytes(target), "данные");
    // The caption shows only the last part of the path, without the folder.
    EXPECT_EQ(host.Captions, std::vector<std::string>{"Файл: Файл №1.txt..."});
    // Under Wine the name on the Unix side is the UTF-8 of the same text.
    if (const std::string unixName = UnixFileName(target); !unixName.empty()) {
        // Reached only when UnixFileName returns a name, so elsewhere this check is left out.
        EXPECT_TRUE(unixName.ends_with("/Папка/Файл №1.txt")) << unixName;
    }
}

// Only the folder part of a stored path has its macro replaced. A macro in the file name stays as
// text, both on disk and in the caption.
TEST_F(ExtractArchiveTest, MacroInTheFileNameIsWrittenLiterally) {
    EXPECT_EQ(Extract(SoundArchive({{"%InstallDir%\\%WinDir%.txt", "w"}})), "");
    EXPECT_EQ(ReadBytes(Target("%WinDir%.txt")), "w");
    EXPECT_EQ(host.Captions, std::vector<std::string>{"Файл: %WinDir%.txt..."});
}

TEST_F(ExtractArchiveTest, MissingFoldersAreCreatedTopDown) {
    EXPECT_EQ(Extract(SoundArchive({{"%InstallDir%\\Data\\Sub\\f.txt", "f"}})), "");
    EXPECT_TRUE(FolderExists(Target("Data")));
    EXPECT_EQ(ReadBytes(Target("Data\\Sub\\f.txt")), "f");
}

// The wait processes messages first and reads Paused afterwards, repeating while it is set. Two
// entries give 2 calls, and three paused reads followed by a clear one give 4 more, 6 in all.
TEST_F(ExtractArchiveTest, EndOfArchiveWaitsWhilePaused) {
    host.PausedReadsLeft = 3;
    EXPECT_EQ(Extract(SoundArchive({{"%InstallDir%\\a.txt", "a"}, {"%InstallDir%\\b.txt", "b"}})), "");
    EXPECT_EQ(host.ProcessCallsAtFirstPausedRead, 3);  // Paused is read only after the last entry
    EXPECT_EQ(host.PausedReads, 4);
    EXPECT_EQ(host.ProcessCalls, 6);
}

// No entry is handled, so all the calls come from the wait: two paused reads and a clear one make
// 3.
TEST_F(ExtractArchiveTest, FormatErrorStillWaitsWhilePaused) {
    host.PausedReadsLeft = 2;
    TArchiveBytes bytes;
    EXPECT_EQ(Extract(bytes.Int32(0)), texts::ArchiveFormatError(archive));
    EXPECT_EQ(host.ProcessCalls, 3);
}

// The text of the exception becomes the error. It is thrown at the caption, before b.txt is
// written; a.txt stays in place, and the single processing call is the one after it. The
// end-of-archive wait is not reached.
TEST_F(ExtractArchiveTest, ExceptionWhileAnEntryIsHandledIsTheError) {
    host.OnCaption = [](const std::string& caption) {
        if (caption == "Файл: b.txt...") throw std::runtime_error("the label is gone");
    };
    EXPECT_EQ(Extract(SoundArchive({{"%InstallDir%\\a.txt", "a"}, {"%InstallDir%\\b.txt", "b"},
                                    {"%InstallDir%\\c.txt", "c"}})),
              "the label is gone");
    EXPECT_EQ(ReadBytes(Target("a.txt")), "a");
    EXPECT_FALSE(FileExists(Target("b.txt")));
    EXPECT_FALSE(FileExists(Target("c.txt")));
    EXPECT_EQ(host.ProcessCalls, 1);
    EXPECT_EQ(host.PausedReads, 0);
}

// A clock that moves by `step` milliseconds each time it is read.
std::function<std::uint64_t()> SteppingClock(std::uint64_t step) {
    // The lambda must be mutable to change its own copy of `now`. The first reading is `step`, not
    // 0.
    return [now = std::uint64_t{0}, step]() mutable { return now += step; };
}

TEST_F(ExtractArchiveTest, ExceptionInsideALargeEntryLeavesTheTargetAndNoTemporaryFile) {
    Existing("t.txt", "old");
    test_hooks::CopyBufferSize = [] { return std::size_t{4096}; };
    test_hooks::ExtractionClock = SteppingClock(150);
    // The host is called between blocks once enough time has passed on the clock. Had the first
    // call come only after the entry, the target would already hold the new data, so finding the
    // old contents shows that the copy was interrupted.
    host.OnProcessMessages = [](int) { throw std::runtime_error("closed during the copy"); };

    EXPECT_EQ(Extract(SoundArchive({{kTargetPath, std::string(65536, 'x')}})), "closed during the copy");
    EXPECT_EQ(ReadBytes(Target("t.txt")), "old");
}

// The 40960 bytes are ten blocks of 4096. A tick after every second block gives the positions 8192
// to 32768, and the end of the entry sets 40960 once, not twice.
TEST_F(ExtractArchiveTest, LargeEntryKeepsTheWindowResponsive) {
    test_hooks::CopyBufferSize = [] { return std::size_t{4096}; };
    test_hooks::ExtractionClock = SteppingClock(30);  // a tick every other block
    host.GaugeMaximum = 1 << 20;

    EXPECT_EQ(Extract(SoundArchive({{kTargetPath, std::string(40960, 'x')}})), "");

    EXPECT_EQ(host.ProcessCalls, 4 + 1 + 1);  // inside the entry, after it, at the end
    EXPECT_EQ(host.PositionCalls, (std::vector<std::int32_t>{8192, 16384, 24576, 32768, 40960}));
    EXPECT_EQ(ReadBytes(Target("t.txt")), std::string(40960, 'x'));
}

// With no time passing there are no ticks inside the entry, however many blocks it has. What
// remains is one call after the entry and one in the end-of-archive wait.
TEST_F(ExtractArchiveTest, StillClockMeansOneProcessingPerEntry) {
    test_hooks::CopyBufferSize = [] { return std::size_t{4096}; };
    test_hooks::ExtractionClock = [] { return std::uint64_t{5}; };
    EXPECT_EQ(Extract(SoundArchive({{kTargetPath, std::string(40960, 'x')}})), "");
    EXPECT_EQ(host.ProcessCalls, 2);
    EXPECT_EQ(host.PositionCalls, std::vector<std::int32_t>{40960});
}

}  // namespace
