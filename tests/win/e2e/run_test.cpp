// Runs of the real setup.exe from "Начать" to the end of the program.
#include <gtest/gtest.h>

#include "global/ui_texts.h"
#include "setup_driver.h"
#include "support/held_file.h"
#include "support/window_driver.h"

namespace e2e {
namespace {

// Shows compares this with the whole text of a control, so the closing full stop counts as well.
const std::string kFinishedOk = "Обновление программы завершено.";
const std::string kFinishedBad = "Обновление не завершено.";

class Run : public SetupTest {
protected:
    // One small archive for each program.
    void WriteSmallArchives() {
        // Each archive unpacks %InstallDir% into its own program's subfolder: with C:\X chosen,
        // map.txt is expected at C:\X\VelmoraMap\map.txt and work.txt at
        // C:\X\VelmoraWork\work.txt. The entry under Data\Sub also makes the run create folders
        // that are not there yet.
        WriteArchive("UpdatesMap.dt", SoundArchive({{"%InstallDir%\\map.txt", "карта"},
                                                    {"%InstallDir%\\Data\\Sub\\legend.txt", "legend"}}));
        WriteArchive("UpdatesWork.dt", SoundArchive({{"%InstallDir%\\work.txt", "work"}}));
    }
    // `install` comes without a trailing backslash. A file that was not extracted reads as empty
    // text, so it fails here as a mismatch.
    void ExpectSmallArchivesExtractedInto(const std::string& install) {
        EXPECT_EQ(ReadFileText(install + "\\VelmoraMap\\map.txt"), "карта");
        EXPECT_EQ(ReadFileText(install + "\\VelmoraMap\\Data\\Sub\\legend.txt"), "legend");
        EXPECT_EQ(ReadFileText(install + "\\VelmoraWork\\work.txt"), "work");
    }
    // The finish page with exactly one of its two labels.
    void ExpectFinish(bool completed) {
        // A fatal failure leaves only this helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to end the test too.
        ASSERT_TRUE(WaitForPage(Finish, 30000));
        // With `completed` false, kFinishedOk must be absent and kFinishedBad visible. Both labels
        // at once, or neither, fail one of the two checks.
        EXPECT_EQ(Shows(kFinishedOk), completed);
        EXPECT_EQ(Shows(kFinishedBad), !completed);
    }
    // "Закрыть", and the exit status that tells how the run ended.
    void CloseFinishPage(DWORD status) {
        ASSERT_TRUE(WaitForFocusText("Закрыть"));
        driver::Click(VisibleControl("Закрыть"));
        // The tests here expect 0 after a complete run, 1 after a failed archive and 4 after a
        // skipped file.
        EXPECT_TRUE(EndsWithStatus(status));
    }
    // Waits for the question that the settings page asks when the folder holds no installed program.
    HWND WaitForNotFoundQuestion() {
        // ASSERT macros need a void function, so a missing box is returned as null and the caller
        // asserts on it. The checks of text and buttons are not fatal, which lets the test still
        // answer the box.
        const HWND question = WaitForDialog(kConfirmTitle);
        if (!question) return nullptr;
        EXPECT_EQ(DialogMessage(question), std::string(texts::kProgramNotFound));
        EXPECT_EQ(DialogButtons(question), (std::vector<std::string>{"&Да", "Отмена"}));
        return question;
    }
};

TEST_F(Run, TypicalRunIntoTheDefaultFolder) {
    // The guard throws if the folder already exists, so the test never writes into or removes an
    // installation that it did not make.
    TMadeFolder install("C:\\Program Files\\Korlund");
    MarkInstalled(install.Path());
    WriteSmallArchives();

    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(GoToSettings());
    // Nothing is typed in this test: the field must already offer this folder, and the click
    // starts with it.
    EXPECT_EQ(driver::WindowText(InstallPathField()), install.Path());
    driver::Click(VisibleControl("Начать"));

    ASSERT_NO_FATAL_FAILURE(ExpectFinish(true));
    EXPECT_EQ(FindDialog(kConfirmTitle), nullptr);
    ExpectSmallArchivesExtractedInto(install.Path());
    // No archive holds this file, so it must keep the text that MarkInstalled wrote.
    EXPECT_EQ(ReadFileText(install.Path() + "\\VelmoraMap\\velmoramap.exe"), "installed");
    ASSERT_NO_FATAL_FAILURE(CloseFinishPage(0));  // complete
}

TEST_F(Run, ProgramNotFoundAnsweredWithCancelKeepsTheSettingsPage) {
    WriteSmallArchives();
    const std::string install = InstallFolder() + "\\New";
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(StartRun(install));

    const HWND question = WaitForNotFoundQuestion();
    ASSERT_NE(question, nullptr) << "no question";
    ClickDialogButton(question, "Отмена");
    // The box has to be gone first, so that the page checked next is the one left after the
    // answer.
    ASSERT_TRUE(driver::WaitForWindowGone(question, kWaitMs));

    ASSERT_TRUE(WaitForPage(Settings));
    EXPECT_EQ(driver::WindowText(InstallPathField()), install);
    // The parent of the typed folder is checked: creating New would have needed it too, so its
    // absence covers both levels.
    EXPECT_FALSE(FolderExists(InstallFolder())) << "a folder was created";
    EXPECT_TRUE(Running());
}

TEST_F(Run, ProgramNotFoundAnsweredWithYesCreatesTheFolderAndRuns) {
    WriteSmallArchives();
    const std::string install = InstallFolder() + "\\Новая\\Папка";
    ASSERT_NO_FATAL_FAILURE(Start());
    // The typed path ends in two backslashes, and the field must show them as typed. The files are
    // then expected under `install` without them.
    ASSERT_NO_FATAL_FAILURE(StartRun(install + "\\\\"));  // trailing backslashes are dropped

    const HWND question = WaitForNotFoundQuestion();
    ASSERT_NE(question, nullptr) << "no question";
    ClickDialogButton(question, "&Да");

    ASSERT_NO_FATAL_FAILURE(ExpectFinish(true));
    ExpectSmallArchivesExtractedInto(install);
    ASSERT_NO_FATAL_FAILURE(CloseFinishPage(0));  // complete
}

TEST_F(Run, EmptyPathIsAskedAboutThenRefusedWithTheFocusBackInTheField) {
    WriteSmallArchives();
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(StartRun(""));

    const HWND question = WaitForNotFoundQuestion();
    ASSERT_NE(question, nullptr) << "no question";
    ClickDialogButton(question, "&Да");

    const HWND error = WaitForDialog(kErrorTitle);
    ASSERT_NE(error, nullptr) << "no error box";
    const std::string message = DialogMessage(error);
    EXPECT_EQ(message, "Ошибка создания директории.\r\nУкажите другое имя.");
    EXPECT_EQ(DialogButtons(error), std::vector<std::string>{"OK"});
    driver::PressKey(VK_RETURN);
    ASSERT_TRUE(driver::WaitForWindowGone(error, kWaitMs));

    ASSERT_TRUE(WaitForPage(Settings));
    // FocusedEdit waits for the focus to reach an edit field after the box closes. If it does not,
    // null differs from the path field and the message tells where the focus is.
    const HWND edit = FocusedEdit();
    EXPECT_EQ(edit, InstallPathField()) << "the focus is on \"" << FocusText() << "\"";
    // The user may correct the path and start again.
    MarkInstalled(InstallFolder());
    // The folder now counts as installed, so this second start must reach the finish page without
    // the question.
    ASSERT_NO_FATAL_FAILURE(TypeInstallPath(InstallFolder()));
    driver::PressKey(VK_RETURN);
    ASSERT_NO_FATAL_FAILURE(ExpectFinish(true));
    ExpectSmallArchivesExtractedInto(InstallFolder());
    ASSERT_NO_FATAL_FAILURE(CloseFinishPage(0));  // complete
}

TEST_F(Run, FailureInTheFirstArchiveIsShownAndTheSecondNotBegun) {
    TArchiveBytes noEntries;
    // The whole archive is one Int32 of zero, which the program must report as a format error.
    noEntries.Int32(0);
    WriteArchive("UpdatesMap.dt", noEntries);
    // The second archive is sound, so if its folder is missing at the end, that is because the run
    // stopped and not because of the archive.
    WriteArchive("UpdatesWork.dt", SoundArchive({{"%InstallDir%\\work.txt", "work"}}));
    MarkInstalled(InstallFolder());
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(StartRun(InstallFolder()));

    const HWND error = WaitForDialog(kErrorTitle);
    ASSERT_NE(error, nullptr) << "no error box";
    EXPECT_EQ(DialogMessage(error), "Ошибка в формате архива: \"" + Folder() + "\\UpdatesMap.dt\".");
    EXPECT_EQ(ShownPage(), Progress);
    driver::PressKey(VK_RETURN);
    ASSERT_TRUE(driver::WaitForWindowGone(error, kWaitMs));

    ASSERT_NO_FATAL_FAILURE(ExpectFinish(false));
    // MarkInstalled makes only VelmoraMap, so a VelmoraWork folder could come only from the second
    // archive.
    EXPECT_FALSE(FolderExists(InstallFolder() + "\\VelmoraWork"));
    EXPECT_EQ(FindDialog(kErrorTitle), nullptr);
    ASSERT_NO_FATAL_FAILURE(CloseFinishPage(1));  // failed
}

// The installed program still running holds one of its files (a data file without sharing, its
// exe, a DLL it loaded): the question comes before any file changed, and Ignore installs
// everything else.
class RunWithAFileInUse : public Run, public ::testing::WithParamInterface<driver::THolderCase> {};

TEST_P(RunWithAFileInUse, IsAskedAboutBeforeTheFirstWriteAndIgnoredLeavesItAndExtractsTheRest) {
    const std::string name = GetParam().File;
    // The held file stands between two free ones. While the question is open neither may exist,
    // and after Ignore both must, which shows that the entries before and after the held one are
    // extracted.
    WriteArchive("UpdatesMap.dt", SoundArchive({{"%InstallDir%\\a.txt", "new a"},
                                                {"%InstallDir%\\" + name, "new locked"},
                                                {"%InstallDir%\\c.txt", "new c"}}));
    WriteArchive("UpdatesWork.dt", SoundArchive({{"%InstallDir%\\work.txt", "work"}}));
    MarkInstalled(InstallFolder());
    const std::string locked = InstallFolder() + "\\VelmoraMap\\" + name;
    WriteTestFile(locked, "old locked");
    // The hold begins once the old file is written and before the program starts, and it lasts
    // until Release below.
    driver::HeldFile holder(locked, GetParam().Sharing);
    ASSERT_TRUE(holder.Holding());
    // An image can be read while it is mapped; it is a copy of a helper program.
    const std::string old = GetParam().Sharing == driver::HeldFile::TSharing::Image ? ReadFileText(locked) : "old locked";

    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(StartRun(InstallFolder()));
    const HWND question = WaitForDialog(kConfirmTitle);
    ASSERT_NE(question, nullptr) << "no question about the locked file";
    EXPECT_EQ(DialogMessage(question), "Ошибка записи файла: \"" + locked + "\".");
    EXPECT_EQ(DialogButtons(question), (std::vector<std::string>{"&Отказ", "&Повтор", "&Игнор"}));
    driver::SaveScreenshot(driver::ScreenshotFolder() + "held_before_first_write_" + GetParam().Name + ".bmp");
    EXPECT_FALSE(FileExists(InstallFolder() + "\\VelmoraMap\\a.txt"));
    EXPECT_FALSE(FileExists(InstallFolder() + "\\VelmoraMap\\c.txt"));
    EXPECT_FALSE(FolderExists(InstallFolder() + "\\VelmoraWork"));
    ClickDialogButton(question, "&Игнор");

    // The run goes on to its end without a box, but a skipped file leaves the update incomplete.
    ASSERT_NO_FATAL_FAILURE(ExpectFinish(false));
    EXPECT_EQ(FindDialog(kErrorTitle), nullptr);
    // A file held without sharing cannot be opened for reading and would read as empty text, so
    // the hold ends before the comparison.
    holder.Release();
    // A plain comparison keeps the bytes of a whole exe or DLL out of the failure message.
    EXPECT_TRUE(ReadFileText(locked) == old);
    EXPECT_EQ(ReadFileText(InstallFolder() + "\\VelmoraMap\\a.txt"), "new a");
    EXPECT_EQ(ReadFileText(InstallFolder() + "\\VelmoraMap\\c.txt"), "new c");
    EXPECT_EQ(ReadFileText(InstallFolder() + "\\VelmoraWork\\work.txt"), "work");
    ASSERT_NO_FATAL_FAILURE(CloseFinishPage(4));  // incomplete: a file was skipped
}

// GoogleTest needs these names to be unique and made of letters, digits or underscores. The same
// name also goes into the screenshot's file name.
INSTANTIATE_TEST_SUITE_P(Holders, RunWithAFileInUse, ::testing::ValuesIn(driver::kInUseHolders),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace e2e
