// The elevated run writes only where its check looked: every folder it writes in is reached from
// its volume's root without following a link, and a target with a second name is never written
// through. Under Wine a Unix symbolic link stands for a junction, and ln makes a second name.
#include <gtest/gtest.h>

#include "common/archive_bytes.h"
#include "engine/run_context.h"
#include "engine/run_update_win.h"
#include "global/dialog_buttons.h"
#include "global/folders_win.h"
#include "global/ui_texts.h"
#include "global/wide_win.h"
#include "support/held_file.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"
#include "support/test_files.h"
#include "support/unix_shell.h"

namespace {

class HeldFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_UNIX_SIDE();
        for (const std::string& made : {source, install, map, victim}) ASSERT_TRUE(ForceDirectoriesQuiet(made)) << made;
        run.SourceDir = source;
        host.InstallPath = install;
    }
    void Archive(const TEntries& entries) { WriteTestFile(source + "\\UpdatesMap.dt", SoundArchive(entries).Bytes()); }
    // `script` run in the program's folder of the installation.
    void InMap(const std::string& script) {
        const TUnixShellRun shell = RunUnixShell(script, map);
        ASSERT_EQ(shell.Status, 0) << shell.Output;
    }
    std::vector<std::string> QuestionTexts() const {
        std::vector<std::string> texts;
        for (const auto& question : host.Questions) texts.push_back(question.Text);
        return texts;
    }

    TempFolder folder;
    std::string source = folder / "source";
    std::string install = folder / "install";
    std::string map = install + "\\VelmoraMap";
    std::string victim = folder / "victim";  // another user's folder
    TRunContext run;
    TScriptedHost host;
};

// A folder on the way to a target that is a link (a junction, say, made by the user who made the
// folder under C:\): the run names it and stops before its first write, and the folder the link
// points to gets nothing.
TEST_F(HeldFoldersTest, ALinkOnTheWayToATargetStopsTheRunBeforeItsFirstWrite) {
    WriteTestFile(map + "\\a.txt", "old a");
    ASSERT_NO_FATAL_FAILURE(InMap("ln -s '" + UnixFileName(victim) + "' lib"));
    Archive({{"%InstallDir%\\a.txt", "new a"}, {"%InstallDir%\\lib\\b.txt", "new b"}});

    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Failed);

    const std::string message = texts::FolderThroughLink(map + "\\lib");
    EXPECT_EQ(host.ErrorBoxes, (std::vector<std::pair<std::string, std::string>>{{"Ошибка", message}}));
    EXPECT_FALSE(FileExists(victim + "\\b.txt"));
    EXPECT_EQ(ReadBytes(map + "\\a.txt"), "old a");
    InMap("rm lib");
}

// A link above the installation folder is a link on the way too.
TEST_F(HeldFoldersTest, ALinkAboveTheInstallationFolderIsNamed) {
    const TUnixShellRun shell = RunUnixShell("ln -s '" + UnixFileName(install) + "' linked", folder.Path());
    ASSERT_EQ(shell.Status, 0) << shell.Output;
    host.InstallPath = folder / "linked";
    Archive({{"%InstallDir%\\a.txt", "new a"}});

    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Failed);

    EXPECT_EQ(host.ErrorBoxes,
              (std::vector<std::pair<std::string, std::string>>{{"Ошибка", texts::FolderThroughLink(folder / "linked")}}));
    EXPECT_FALSE(FileExists(map + "\\a.txt"));
    RunUnixShell("rm linked", folder.Path());
}

// A target that is a second name of another file, held open by a program that lets it be written
// but not renamed: written in place, it would change that other file. It is asked about before
// the first write as a file that cannot be written, and Abort leaves both as they were.
TEST_F(HeldFoldersTest, ASecondNameOfAnotherFileIsNeverWrittenThrough) {
    WriteTestFile(victim + "\\secret.txt", "victim");
    ASSERT_NO_FATAL_FAILURE(InMap("ln '" + UnixFileName(victim + "\\secret.txt") + "' a.txt"));
    Archive({{"%InstallDir%\\a.txt", "new a"}});
    driver::HeldFile holder(map + "\\a.txt", driver::HeldFile::TSharing::ReadWrite);
    ASSERT_TRUE(holder.Holding());
    host.Answers = {mrAbort};

    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Failed);

    holder.Release();
    EXPECT_EQ(QuestionTexts(), std::vector<std::string>{texts::FileWriteError(map + "\\a.txt")});
    EXPECT_EQ(ReadBytes(victim + "\\secret.txt"), "victim");
}

// Ignored, the second name is skipped, and the other file keeps its bytes: the run is incomplete.
TEST_F(HeldFoldersTest, ASecondNameIgnoredIsSkipped) {
    WriteTestFile(victim + "\\secret.txt", "victim");
    ASSERT_NO_FATAL_FAILURE(InMap("ln '" + UnixFileName(victim + "\\secret.txt") + "' a.txt"));
    Archive({{"%InstallDir%\\a.txt", "new a"}, {"%InstallDir%\\b.txt", "new b"}});
    host.Answers = {mrIgnore};

    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Incomplete);

    EXPECT_EQ(ReadBytes(victim + "\\secret.txt"), "victim");
    EXPECT_EQ(ReadBytes(map + "\\b.txt"), "new b");
}

}  // namespace
