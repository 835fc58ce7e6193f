#include <gtest/gtest.h>

#include "common/archive_bytes.h"
#include "engine/run_update_win.h"
#include "engine/run_context.h"
#include "global/wide_win.h"
#include "global/ui_texts.h"
#include "support/held_file.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace {

class RunUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateDirectoryW(Widen(source).c_str(), nullptr);
        CreateDirectoryW(Widen(install).c_str(), nullptr);
        run.SourceDir = source;
        host.InstallPath = install;
        // What "%InstallDir%" stood for while each entry was begun.
        host.OnCaption = [this](const std::string& caption) { installDirs.emplace_back(caption, run.InstallDir); };
    }
    // However the run ended, nothing of its temporary files and staging folders is left.
    void TearDown() override {
        EXPECT_EQ(TemporaryFilesBelow(folder.Path()), std::vector<std::string>{});
        EXPECT_EQ(StagingFoldersBelow(folder.Path()), std::vector<std::string>{});
        EXPECT_EQ(StagingRecordsNaming(folder.Path()), std::vector<std::string>{});
    }

    std::string Map() const { return source + "\\UpdatesMap.dt"; }
    std::string Work() const { return source + "\\UpdatesWork.dt"; }
    std::int32_t Put(const std::string& path, const TArchiveBytes& bytes) {
        WriteTestFile(path, bytes.Bytes());
        return static_cast<std::int32_t>(bytes.Size());
    }

    TempFolder folder;
    std::string source = folder / "source";
    std::string install = folder / "install";
    TRunContext run;
    TScriptedHost host;
    std::vector<std::pair<std::string, std::string>> installDirs;
};

TEST_F(RunUpdateTest, BothArchivesAreExtractedMapFirst) {
    const auto mapSize = Put(Map(), SoundArchive({{"%InstallDir%\\map.txt", "map"}}));
    const auto workSize = Put(Work(), SoundArchive({{"%InstallDir%\\work.txt", "work"}}));

    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Complete);

    EXPECT_EQ(installDirs, (std::vector<std::pair<std::string, std::string>>{
                               {"Файл: map.txt...", install + "\\VelmoraMap"},
                               {"Файл: work.txt...", install + "\\VelmoraWork"}}));
    EXPECT_EQ(ReadBytes(install + "\\VelmoraMap\\map.txt"), "map");
    EXPECT_EQ(ReadBytes(install + "\\VelmoraWork\\work.txt"), "work");
    EXPECT_TRUE(host.GaugeVisible);
    EXPECT_EQ(run.TotalBytes, mapSize + workSize);
    EXPECT_EQ(host.GaugeMaximum, mapSize + workSize);
    EXPECT_EQ(host.GaugePosition, mapSize + workSize);
    EXPECT_EQ(run.DoneBytes, 7);
    EXPECT_TRUE(host.ErrorBoxes.empty());
}

TEST_F(RunUpdateTest, OnlyWork) {
    const auto workSize = Put(Work(), SoundArchive({{"%InstallDir%\\work.txt", "work"}}));
    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Complete);
    EXPECT_EQ(run.TotalBytes, workSize);
    EXPECT_EQ(installDirs, (std::vector<std::pair<std::string, std::string>>{
                               {"Файл: work.txt...", install + "\\VelmoraWork"}}));
    EXPECT_FALSE(FolderExists(install + "\\VelmoraMap"));
    EXPECT_EQ(host.GaugePosition, workSize);
}

TEST_F(RunUpdateTest, OnlyMap) {
    const auto mapSize = Put(Map(), SoundArchive({{"%InstallDir%\\map.txt", "map"}}));
    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Complete);
    EXPECT_EQ(ReadBytes(install + "\\VelmoraMap\\map.txt"), "map");
    EXPECT_EQ(host.GaugeMaximum, mapSize);
    EXPECT_EQ(host.GaugePosition, mapSize);
}

// setup.exe without an update beside it installs nothing: that is a failure, not a success.
TEST_F(RunUpdateTest, NeitherIsAFailureThatNamesTheFolderLookedIn) {
    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Failed);
    EXPECT_EQ(run.TotalBytes, 0);
    EXPECT_EQ(host.GaugeMaximum, 100);
    EXPECT_EQ(host.GaugePosition, 0);
    EXPECT_TRUE(host.GaugeVisible);
    EXPECT_TRUE(host.Captions.empty());
    EXPECT_EQ(host.ErrorBoxes, (std::vector<std::pair<std::string, std::string>>{{"Ошибка", texts::UpdateFilesMissing(source)}}));
    EXPECT_EQ(host.ProcessCalls, 0);
}

TEST_F(RunUpdateTest, TrailingBackslashesAreRemovedBeforeTheSubfolder) {
    host.InstallPath = install + "\\\\\\";
    Put(Map(), SoundArchive({{"%InstallDir%\\map.txt", "map"}}));
    Put(Work(), SoundArchive({{"%InstallDir%\\work.txt", "work"}}));
    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Complete);
    ASSERT_EQ(installDirs.size(), 2u);
    EXPECT_EQ(installDirs[0].second, install + "\\VelmoraMap");
    EXPECT_EQ(installDirs[1].second, install + "\\VelmoraWork");
}

TEST_F(RunUpdateTest, InstallationPathIsReadAgainForTheSecondArchive) {
    const std::string other = folder / "other";
    CreateDirectoryW(Widen(other).c_str(), nullptr);
    Put(Map(), SoundArchive({{"%InstallDir%\\map.txt", "map"}}));
    Put(Work(), SoundArchive({{"%InstallDir%\\work.txt", "work"}}));
    host.OnProcessMessages = [&](int) { host.InstallPath = other + "\\"; };
    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Complete);
    EXPECT_EQ(ReadBytes(install + "\\VelmoraMap\\map.txt"), "map");
    EXPECT_EQ(ReadBytes(other + "\\VelmoraWork\\work.txt"), "work");
}

TEST_F(RunUpdateTest, FailureInTheFirstArchiveStopsTheRunAndIsShownOnce) {
    TArchiveBytes badMap;
    badMap.Int32(0);
    Put(Map(), badMap);
    Put(Work(), SoundArchive({{"%InstallDir%\\work.txt", "work"}}));

    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Failed);

    EXPECT_EQ(host.ErrorBoxes, (std::vector<std::pair<std::string, std::string>>{
                                   {"Ошибка", texts::ArchiveFormatError(Map())}}));
    EXPECT_FALSE(FolderExists(install + "\\VelmoraWork"));
    EXPECT_EQ(host.GaugePosition, 0);
}

TEST_F(RunUpdateTest, AbortDuringTheFirstArchiveFinishesItAndBeginsNoOther) {
    const std::string map = install + "\\VelmoraMap";
    CreateDirectoryW(Widen(map).c_str(), nullptr);
    WriteTestFile(map + "\\held.txt", "old");
    driver::HeldFile holder(map + "\\held.txt", driver::HeldFile::TSharing::None);
    ASSERT_TRUE(holder.Holding());
    Put(Map(), SoundArchive({{"%InstallDir%\\a.txt", "a"}, {"%InstallDir%\\held.txt", "new"},
                             {"%InstallDir%\\c.txt", "c"}}));
    Put(Work(), SoundArchive({{"%InstallDir%\\work.txt", "work"}}));
    // The user confirms the abort while the first entry's messages are processed; the program is
    // then ending, so the question about the held file closes with Cancel.
    host.OnProcessMessages = [&](int call) {
        if (call == 1) host.AbortedFlag = true;
    };
    host.DefaultAnswer = mrCancel;

    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Aborted);

    holder.Release();
    EXPECT_EQ(ReadBytes(map + "\\a.txt"), "a");
    EXPECT_EQ(ReadBytes(map + "\\held.txt"), "old");
    EXPECT_EQ(ReadBytes(map + "\\c.txt"), "c");
    EXPECT_EQ(host.Questions.size(), 1u);
    EXPECT_FALSE(FolderExists(install + "\\VelmoraWork"));
    EXPECT_TRUE(host.ErrorBoxes.empty());
    EXPECT_EQ(host.GaugePosition, 5);  // where the last entry left it
}

TEST_F(RunUpdateTest, AbortTakesPrecedenceOverAFailure) {
    // The second entry's folder is a file that lay there before the run (the check judges the
    // entries against each other, not against the disk): a failure that only the extraction
    // meets, after the abort.
    CreateDirectoryW(Widen(install + "\\VelmoraMap").c_str(), nullptr);
    WriteTestFile(install + "\\VelmoraMap\\blocker", "in the way");
    TArchiveBytes bytes;
    const auto block =
        static_cast<std::int32_t>(4 + EntrySize("%InstallDir%\\a.txt") + EntrySize("%InstallDir%\\blocker\\b.txt"));
    bytes.Int32(2).Entry("%InstallDir%\\a.txt", block).Entry("%InstallDir%\\blocker\\b.txt", block).Block("a");
    Put(Map(), bytes);
    host.OnProcessMessages = [&](int) { host.AbortedFlag = true; };

    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Aborted);

    EXPECT_EQ(ReadBytes(install + "\\VelmoraMap\\a.txt"), "a");
    EXPECT_TRUE(host.ErrorBoxes.empty());
}

// A 0-byte archive is a download still running or one that failed: the run stops before Work.
TEST_F(RunUpdateTest, EmptyMapArchiveStopsTheRunBeforeWork) {
    Put(Map(), TArchiveBytes{});
    const auto workSize = Put(Work(), SoundArchive({{"%InstallDir%\\work.txt", "work"}}));
    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Failed);
    EXPECT_EQ(run.TotalBytes, workSize);
    EXPECT_FALSE(FolderExists(install + "\\VelmoraWork"));
    EXPECT_EQ(host.ErrorBoxes, (std::vector<std::pair<std::string, std::string>>{{"Ошибка", texts::ArchiveFormatError(Map())}}));
}

}  // namespace

namespace {

// A target as Windows names it, relative to the folder of a run's installation.
class RunCollisionTest : public RunUpdateTest {
protected:
    std::string MapFile(const std::string& name) const { return install + "\\VelmoraMap\\" + name; }
    std::string WorkFile(const std::string& name) const { return install + "\\VelmoraWork\\" + name; }
    // The run stops with `message` in its box before writing anything of either archive: no
    // entry begun, the old file as it was, none of `unwritten` there.
    void ExpectStoppedBeforeTheFirstWrite(const std::string& message, const std::vector<std::string>& unwritten) {
        EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Failed);
        EXPECT_EQ(host.ErrorBoxes, (std::vector<std::pair<std::string, std::string>>{{"Ошибка", message}}));
        EXPECT_TRUE(host.Captions.empty());
        EXPECT_EQ(ReadBytes(MapFile("keep.txt")), "old");
        for (const std::string& path : unwritten) EXPECT_FALSE(FileExists(path) || FolderExists(path)) << path;
        EXPECT_FALSE(FolderExists(install + "\\VelmoraWork"));
    }
    void SetUp() override {
        RunUpdateTest::SetUp();
        CreateDirectoryW(Widen(install + "\\VelmoraMap").c_str(), nullptr);
        WriteTestFile(MapFile("keep.txt"), "old");
    }
};

TEST_F(RunCollisionTest, AFolderThroughAFileOfTheSameArchive) {
    Put(Map(), SoundArchive({{"%InstallDir%\\keep.txt", "new"}, {"%InstallDir%\\Data", "1"}, {"%InstallDir%\\data\\x", "2"}}));
    ExpectStoppedBeforeTheFirstWrite(texts::FolderCreateError(MapFile("data")), {MapFile("Data")});
}

TEST_F(RunCollisionTest, AFileOverAFolderOfTheFirstArchiveInAFolderBothShare) {
    // Both archives' %InstallDir% are made to lead to one folder: the two meet only after expansion.
    Put(Map(), SoundArchive({{"%InstallDir%\\keep.txt", "new"}, {"%InstallDir%\\..\\Shared\\Шрифты\\a.fon", "1"}}));
    Put(Work(), SoundArchive({{"%InstallDir%\\..\\shared\\шРИФТЫ", "2"}}));
    ExpectStoppedBeforeTheFirstWrite(texts::FileWriteError(install + "\\VelmoraWork\\..\\shared\\шРИФТЫ"),
                                     {install + "\\Shared"});
}

// Stored archives may name one target twice: the later replaces the earlier, as ever.
TEST_F(RunCollisionTest, TheSameTargetTwiceIsInstalledTheLaterWinning) {
    Put(Map(), SoundArchive({{"%InstallDir%\\keep.txt", "first"}, {"%InstallDir%\\KEEP.TXT", "second"}}));
    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Complete);
    EXPECT_TRUE(host.ErrorBoxes.empty());
    EXPECT_EQ(ReadBytes(MapFile("keep.txt")), "second");
}

}  // namespace
