// A damaged update changes nothing: both archives are read whole before the first file is
// written, and the first problem is shown as the extraction would show it. A run in which a file
// was skipped ends incomplete, without a box.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "common/archive_bytes.h"
#include "engine/archive_format.h"
#include "engine/run_update_win.h"
#include "engine/run_context.h"
#include "engine/test_hooks_win.h"
#include "global/handles_win.h"
#include "global/dialog_buttons.h"
#include "global/ui_texts.h"
#include "global/wide_win.h"
#include "support/file_checks.h"
#include "support/held_file.h"
#include "support/hook_reset.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace {

// Every file and folder below `folder`, with each file's bytes and attributes.
void Collect(const std::string& folder, std::map<std::string, std::string>& tree) {
    WIN32_FIND_DATAW data;
    const HANDLE search = FindFirstFileW(Widen(folder + "\\*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return;
    FindHandle owner(search);
    do {
        const std::string name = Narrow(data.cFileName);
        if (name == "." || name == "..") continue;
        const std::string path = folder + "\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            tree[path + "\\"] = "";
            Collect(path, tree);
        } else {
            tree[path] = std::to_string(data.dwFileAttributes) + ":" + ReadBytes(path);
        }
    } while (FindNextFileW(search, &data));
}

std::map<std::string, std::string> Tree(const std::string& folder) {
    std::map<std::string, std::string> tree;
    Collect(folder, tree);
    return tree;
}

const TEntries kMapEntries = {{"%InstallDir%\\map.txt", "new map"},
                              {"%InstallDir%\\Data\\legend.txt", "new legend"},
                              {"%InstallDir%\\old.txt", "new old"}};
const TEntries kWorkEntries = {{"%InstallDir%\\work.txt", "new work"},
                               {"%InstallDir%\\Sub\\Deeper\\last.txt", "new last"}};

TArchiveBytes Sound(const TEntries& entries) { return SoundArchive(entries); }

// The last entry's data cut short by one byte: an incomplete download.
TArchiveBytes CutInTheLastBlock(const TEntries& entries) {
    TArchiveBytes bytes = SoundArchive(entries);
    return bytes.CutTo(bytes.Size() - 1);
}

// The last entry's length field replaced by `length`.
TArchiveBytes LastLengthIs(const TEntries& entries, std::int32_t length) {
    TArchiveBytes bytes = SoundArchive(entries);
    bytes.SetInt32At(bytes.Size() - 4 - entries.back().second.size(), length);
    return bytes;
}

// The entries with the stored path of entry `index` replaced.
TEntries WithPath(TEntries entries, std::size_t index, const std::string& path) {
    entries[index].first = path;
    return entries;
}

// The first entry's offset replaced by `offset`.
TArchiveBytes FirstOffsetIs(const TEntries& entries, std::int32_t offset) {
    TArchiveBytes bytes = SoundArchive(entries);
    bytes.SetInt32At(4 + EntrySize(entries.front().first) - 4, offset);
    return bytes;
}

TArchiveBytes CountZero() {
    TArchiveBytes bytes;
    return bytes.Int32(0);
}

TArchiveBytes PathOfBytes(std::size_t pathBytes) {
    const std::string path = "%InstallDir%\\" + std::string(pathBytes - 13, 'p');
    TArchiveBytes bytes;
    bytes.Int32(1).Entry(path, static_cast<std::int32_t>(4 + EntrySize(path))).Block("p");
    return bytes;
}

class DamagedRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateDirectoryW(Widen(source).c_str(), nullptr);
        CreateDirectoryW(Widen(install).c_str(), nullptr);
        CreateDirectoryW(Widen(install + "\\VelmoraMap").c_str(), nullptr);
        WriteTestFile(install + "\\VelmoraMap\\old.txt", "the old file");
        SetAttributes(install + "\\VelmoraMap\\old.txt", FILE_ATTRIBUTE_READONLY);
        run.SourceDir = source;
        host.InstallPath = install + "\\";
    }
    // However the run ended, nothing of its temporary files and staging folders is left.
    void TearDown() override {
        EXPECT_EQ(TemporaryFilesBelow(folder.Path()), std::vector<std::string>{});
        EXPECT_EQ(StagingFoldersBelow(folder.Path()), std::vector<std::string>{});
        EXPECT_EQ(StagingRecordsNaming(folder.Path()), std::vector<std::string>{});
    }

public:  // the cases of the table name their messages with these
    std::string Map() const { return source + "\\UpdatesMap.dt"; }
    std::string Work() const { return source + "\\UpdatesWork.dt"; }
    std::string MapTarget(const std::string& name) const { return install + "\\VelmoraMap\\" + name; }
    std::string WorkTarget(const std::string& name) const { return install + "\\VelmoraWork\\" + name; }

protected:
    // Runs the update and expects it stopped with `message` before anything was written.
    void ExpectStoppedUnchanged(const std::string& message) {
        const auto before = Tree(install);
        EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Failed);
        EXPECT_EQ(host.ErrorBoxes, (std::vector<std::pair<std::string, std::string>>{{"Ошибка", message}}));
        EXPECT_EQ(Tree(install), before);
        EXPECT_TRUE(host.Captions.empty());  // no entry was begun
        EXPECT_TRUE(host.GaugeVisible);
        EXPECT_EQ(host.GaugePosition, 0);
        EXPECT_EQ(host.ProcessCalls, 0);
    }

    TempFolder folder;
    std::string source = folder / "source";
    std::string install = folder / "install";
    TRunContext run;
    TScriptedHost host;
};

struct TDamageCase {
    const char* Name;
    std::function<TArchiveBytes()> MapBytes;   // no map archive when empty
    std::function<TArchiveBytes()> WorkBytes;  // no work archive when empty
    std::function<std::string(const DamagedRunTest&)> Message;
};

class DamagedArchiveTest : public DamagedRunTest, public ::testing::WithParamInterface<TDamageCase> {};

TEST_P(DamagedArchiveTest, StopsTheRunBeforeTheFirstWrite) {
    const TDamageCase& c = GetParam();
    if (c.MapBytes) WriteTestFile(Map(), c.MapBytes().Bytes());
    if (c.WorkBytes) WriteTestFile(Work(), c.WorkBytes().Bytes());
    ExpectStoppedUnchanged(c.Message(*this));
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedArchiveTest,
    ::testing::Values(
        TDamageCase{"WorkCutInItsLastBlock", [] { return Sound(kMapEntries); },
                    [] { return CutInTheLastBlock(kWorkEntries); },
                    [](auto& t) { return texts::ArchiveEntryReadError(t.Work(), t.WorkTarget("Sub\\Deeper\\last.txt")); }},
        TDamageCase{"MapWithALateNegativeLength", [] { return LastLengthIs(kMapEntries, -1); },
                    [] { return Sound(kWorkEntries); },
                    [](auto& t) { return texts::ArchiveEntryReadError(t.Map(), t.MapTarget("old.txt")); }},
        TDamageCase{"MapWithALateLengthPastTheEnd", [] { return LastLengthIs(kMapEntries, 1000); },
                    [] { return Sound(kWorkEntries); },
                    [](auto& t) { return texts::ArchiveEntryReadError(t.Map(), t.MapTarget("old.txt")); }},
        TDamageCase{"WorkCutInsideItsTable", [] { return Sound(kMapEntries); },
                    [] { return Sound(kWorkEntries).CutTo(4 + EntrySize(kWorkEntries[0].first) + 3); },
                    [](auto& t) { return texts::ArchiveFormatError(t.Work()); }},
        TDamageCase{"WorkOfZeroBytesBesideASoundMap", [] { return Sound(kMapEntries); }, [] { return TArchiveBytes{}; },
                    [](auto& t) { return texts::ArchiveFormatError(t.Work()); }},
        TDamageCase{"MapWithAFolderWindowsCannotCreateAfterSoundEntries", [] { return Sound(WithPath(kMapEntries, 2, "%InstallDir%\\a|b\\x.txt")); },
                    [] { return Sound(kWorkEntries); },
                    [](auto& t) { return texts::FolderCreateError(t.MapTarget("a|b")); }},
        TDamageCase{"WorkWithADeviceFolderAfterSoundEntries", [] { return Sound(kMapEntries); },
                    [] { return Sound(WithPath(kWorkEntries, 1, "%InstallDir%\\Sub\\NUL\\x.txt")); },
                    [](auto& t) { return texts::FolderCreateError(t.WorkTarget("Sub\\NUL")); }},
        TDamageCase{"MapWithAFileNameWindowsCannotCreateAfterSoundEntries",
                    [] { return Sound(WithPath(kMapEntries, 2, "%InstallDir%\\Data\\CON")); }, nullptr,
                    [](auto& t) { return texts::FileWriteError(t.MapTarget("Data\\CON")); }},
        TDamageCase{"APathProblemBeforeABlockProblem", [] { return CutInTheLastBlock(WithPath(kMapEntries, 1, "%InstallDir%\\a?\\b.txt")); },
                    nullptr, [](auto& t) { return texts::FolderCreateError(t.MapTarget("a?")); }},
        TDamageCase{"ABlockProblemBeforeAPathProblem", [] { return FirstOffsetIs(WithPath(kMapEntries, 2, "%InstallDir%\\a?\\b.txt"), 100000); },
                    nullptr, [](auto& t) { return texts::ArchiveEntryReadError(t.Map(), t.MapTarget("map.txt")); }},
        TDamageCase{"WorkWithACountOfZero", [] { return Sound(kMapEntries); }, CountZero,
                    [](auto& t) { return texts::ArchiveFormatError(t.Work()); }},
        TDamageCase{"WorkWithAPathTooLong", [] { return Sound(kMapEntries); },
                    [] { return PathOfBytes(kMaxStoredPathBytes + 1); },
                    [](auto& t) { return texts::ArchiveFormatError(t.Work()); }},
        TDamageCase{"OnlyWorkAndItIsCut", nullptr, [] { return CutInTheLastBlock(kWorkEntries); },
                    [](auto& t) { return texts::ArchiveEntryReadError(t.Work(), t.WorkTarget("Sub\\Deeper\\last.txt")); }},
        TDamageCase{"MapDamagedAndWorkDamagedToo", [] { return LastLengthIs(kMapEntries, -1); }, CountZero,
                    [](auto& t) { return texts::ArchiveEntryReadError(t.Map(), t.MapTarget("old.txt")); }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DamagedRunTest, AnArchiveThatCannotBeOpenedStopsTheRunBeforeTheFirstWrite) {
    WriteTestFile(Map(), Sound(kMapEntries).Bytes());
    WriteTestFile(Work(), Sound(kWorkEntries).Bytes());
    driver::HeldFile holder(Work(), driver::HeldFile::TSharing::None);
    ASSERT_TRUE(holder.Holding());
    ExpectStoppedUnchanged(texts::ArchiveReadError(Work()));
}

TEST_F(DamagedRunTest, NoArchiveAtAllStopsTheRunNamingTheFolderLookedIn) {
    ExpectStoppedUnchanged(texts::UpdateFilesMissing(source));
}

// A download still running holds the file open for writing: it cannot be read as it is.
TEST_F(DamagedRunTest, AnArchiveHeldOpenForWritingStopsTheRunBeforeTheFirstWrite) {
    WriteTestFile(Map(), Sound(kMapEntries).Bytes());
    WriteTestFile(Work(), Sound(kWorkEntries).Bytes());
    driver::HeldFile holder(Map(), driver::HeldFile::TSharing::ReadWrite);
    ASSERT_TRUE(holder.Holding());
    ExpectStoppedUnchanged(texts::ArchiveReadError(Map()));
}

// Whoever tries to change an archive while the run holds it (a downloader that resumes, a sync
// tool) is refused, whenever it tries: while a question is up, inside a large entry.
void ExpectCannotBeChanged(const std::string& archive) {
    for (const DWORD access : {DWORD{GENERIC_WRITE}, DWORD{DELETE}}) {
        const UniqueHandle writer(CreateFileW(Widen(archive).c_str(), access,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        EXPECT_FALSE(writer) << archive << " opened with access " << access;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    EXPECT_FALSE(MoveFileExW(Widen(archive).c_str(), Widen(archive + ".old").c_str(), 0));
}

TEST_F(DamagedRunTest, TheArchivesCannotBeChangedWhileAQuestionIsUpOrInsideAnEntry) {
    TEntries map = kMapEntries;
    map.back().second = std::string(256 * 1024, 'L');  // old.txt: a large entry, many small blocks
    WriteTestFile(Map(), Sound(map).Bytes());
    WriteTestFile(Work(), Sound(kWorkEntries).Bytes());
    SetAttributes(MapTarget("old.txt"), FILE_ATTRIBUTE_NORMAL);
    auto holder = std::make_unique<driver::HeldFile>(MapTarget("old.txt"), driver::HeldFile::TSharing::None);
    ASSERT_TRUE(holder->Holding());
    host.Answers = {mrRetry};
    int asked = 0;
    host.OnAsk = [&] {
        ++asked;
        ExpectCannotBeChanged(Map());
        ExpectCannotBeChanged(Work());
        holder.reset();  // the program that held old.txt closes it, and Retry writes it
    };
    const HookReset bufferReset{test_hooks::CopyBufferSize};
    const HookReset clockReset{test_hooks::ExtractionClock};
    // The large entry copied on the window's thread, so that its messages are processed inside it.
    const HookReset workersReset{test_hooks::EntryWorkers};
    test_hooks::EntryWorkers = [] { return 0u; };
    test_hooks::CopyBufferSize = [] { return std::size_t{4096}; };
    std::uint64_t now = 0;
    test_hooks::ExtractionClock = [&now] { return now += 60; };  // a tick after every block
    int insideEntry = 0;
    host.OnProcessMessages = [&](int) {
        if (host.Captions.empty() || host.Captions.back() != "Файл: old.txt..." || insideEntry++ > 2) return;
        ExpectCannotBeChanged(Map());
    };

    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Complete);

    EXPECT_EQ(asked, 1);
    EXPECT_GT(insideEntry, 2);
    EXPECT_TRUE(host.ErrorBoxes.empty());
    EXPECT_EQ(ReadBytes(MapTarget("old.txt")), map.back().second);
    EXPECT_EQ(ReadBytes(WorkTarget("Sub\\Deeper\\last.txt")), "new last");
}

// An archive that a slow copy brings in while the first is extracted was never checked: it is
// not looked for again.
TEST_F(DamagedRunTest, AnArchiveThatAppearsDuringTheRunIsNotInstalled) {
    WriteTestFile(Map(), Sound(kMapEntries).Bytes());
    host.OnCaption = [this](const std::string&) {
        if (!FileExists(Work())) WriteTestFile(Work(), Sound(kWorkEntries).Bytes());
    };
    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Complete);
    EXPECT_EQ(ReadBytes(MapTarget("map.txt")), "new map");
    EXPECT_FALSE(FolderExists(install + "\\VelmoraWork"));
    EXPECT_EQ(host.Captions.size(), kMapEntries.size());
}

TEST_F(DamagedRunTest, TheLongestPathIsNoDamage) {
    WriteTestFile(Work(), PathOfBytes(kMaxStoredPathBytes).Bytes());
    // The table is sound, so the run begins the entry; no file system holds a name that long.
    RunUpdate(run, host);
    EXPECT_EQ(host.Captions.size(), 1u);
    for (const auto& box : host.ErrorBoxes) EXPECT_NE(box.second, texts::ArchiveFormatError(Work()));
}

// A path of 40 MiB used to keep the installer busy for minutes; now the table is refused at once.
TEST_F(DamagedRunTest, AHugePathIsRefusedAtOnce) {
    {
        TArchiveBytes head;
        head.Int32(1).Int32(0).Raw("%InstallDir%\\");
        const UniqueHandle file(CreateFileW(Widen(Work()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file.Get(), head.Bytes().data(), static_cast<DWORD>(head.Size()), &written, nullptr));
        const std::string piece(1 << 20, 'p');
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(WriteFile(file.Get(), piece.data(), static_cast<DWORD>(piece.size()), &written, nullptr));
    }
    const auto start = std::chrono::steady_clock::now();
    ExpectStoppedUnchanged(texts::ArchiveFormatError(Work()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(DamagedRunTest, TheMessageNamesTheTargetWithoutCreatingItsFolder) {
    WriteTestFile(Work(), CutInTheLastBlock(kWorkEntries).Bytes());
    ExpectStoppedUnchanged(texts::ArchiveEntryReadError(Work(), WorkTarget("Sub\\Deeper\\last.txt")));
    EXPECT_FALSE(FolderExists(install + "\\VelmoraWork"));
}

TEST_F(DamagedRunTest, SoundArchivesAreExtractedAsBefore) {
    WriteTestFile(Map(), Sound(kMapEntries).Bytes());
    WriteTestFile(Work(), Sound(kWorkEntries).Bytes());
    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Complete);
    EXPECT_TRUE(host.ErrorBoxes.empty());
    EXPECT_EQ(ReadBytes(MapTarget("old.txt")), "new old");
    EXPECT_EQ(ReadBytes(WorkTarget("Sub\\Deeper\\last.txt")), "new last");
}

class SkippedRunTest : public DamagedRunTest, public ::testing::WithParamInterface<int> {};

// Ignore, and the Cancel of a question closed because the program is ending.
TEST_P(SkippedRunTest, ASkippedFileMakesTheRunIncompleteWithoutABox) {
    WriteTestFile(Map(), Sound(kMapEntries).Bytes());
    WriteTestFile(Work(), Sound(kWorkEntries).Bytes());
    SetAttributes(MapTarget("old.txt"), FILE_ATTRIBUTE_NORMAL);
    driver::HeldFile holder(MapTarget("old.txt"), driver::HeldFile::TSharing::None);
    ASSERT_TRUE(holder.Holding());
    host.Answers = {GetParam()};

    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Incomplete);

    holder.Release();
    EXPECT_EQ(host.Questions.size(), 1u);
    EXPECT_TRUE(host.ErrorBoxes.empty());
    EXPECT_EQ(ReadBytes(MapTarget("old.txt")), "the old file");
    // The run went on to its end, both archives included.
    EXPECT_EQ(ReadBytes(MapTarget("map.txt")), "new map");
    EXPECT_EQ(ReadBytes(WorkTarget("Sub\\Deeper\\last.txt")), "new last");
    EXPECT_EQ(host.GaugePosition, host.GaugeMaximum);
}

INSTANTIATE_TEST_SUITE_P(Answers, SkippedRunTest, ::testing::Values(mrIgnore, mrCancel));

}  // namespace
