// Runs that are still in flight when the user acts: abort, the close box, keys on the progress page.
// The program is the test build that holds each archive entry until the test lets it go, so the
// run is caught inside the first archive every time, however fast the disk; once a question is
// open, the run stands still until it is answered.
#include <gtest/gtest.h>

#include <functional>

#include "global/ui_texts.h"
#include "setup_driver.h"
#include "support/window_driver.h"

namespace e2e {
namespace {

constexpr int kFirstArchiveCount = 4;

class LongRun : public SetupTest {
protected:
    static std::string First(int i) { return "first" + std::to_string(i) + ".txt"; }

    // Starts a run that stands at the first entry of the first archive until LetEntriesGo;
    // `beforeRun` acts on the idle wizard first.
    void StartLongRun(const std::function<void()>& beforeRun = {}) {
        TEntries first;
        for (int i = 1; i <= kFirstArchiveCount; ++i) first.push_back({"%InstallDir%\\" + First(i), First(i)});
        first.push_back({"%InstallDir%\\last.txt", "last"});
        WriteArchive("UpdatesMap.dt", SoundArchive(first));
        WriteArchive("UpdatesWork.dt", SoundArchive({{"%InstallDir%\\work.txt", "work"}}));
        MarkInstalled(InstallFolder());

        HoldEntries();
        ASSERT_NO_FATAL_FAILURE(Start());
        if (beforeRun) beforeRun();
        ASSERT_NO_FATAL_FAILURE(StartRun(InstallFolder()));
        ASSERT_TRUE(WaitForPage(Progress));
        ASSERT_TRUE(WaitForFocusText("Прервать"));
    }
    std::string MapFile(const std::string& name) const { return InstallFolder() + "\\VelmoraMap\\" + name; }
    // The test acts while the first archive is extracted: the turns of its entries are held (the
    // workers may have committed its later entries ahead of their turns, as the program does), and
    // nothing of the second archive is written yet.
    ::testing::AssertionResult StillInFirstArchive() const {
        if (!FileExists(InstallFolder() + "\\VelmoraWork\\work.txt")) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the second archive was already begun";
    }
    void ExpectFirstArchiveComplete() const {
        for (int i = 1; i <= kFirstArchiveCount; ++i) EXPECT_EQ(ReadFileText(MapFile(First(i))), First(i));
        EXPECT_EQ(ReadFileText(MapFile("last.txt")), "last");
    }
    POINT closeBox_{};

    HWND WaitForAbortQuestion() {
        const HWND question = WaitForDialog(kConfirmTitle);
        if (!question) return nullptr;
        EXPECT_EQ(DialogMessage(question), std::string(texts::kAbortQuestion));
        EXPECT_EQ(DialogButtons(question), (std::vector<std::string>{"OK", "Отмена"}));
        return question;
    }
    // Waits for the program to end by itself with `status` while no box of it may appear.
    ::testing::AssertionResult EndsByItselfWithoutABox(DWORD status, DWORD timeoutMs) {
        const ULONGLONG end = GetTickCount64() + timeoutMs;
        while (Running()) {
            for (const std::string& title : {kConfirmTitle, kErrorTitle})
                if (FindDialog(title)) return ::testing::AssertionFailure() << "a box titled " << title << " appeared";
            if (GetTickCount64() >= end) return ::testing::AssertionFailure() << "setup.exe did not end by itself";
            Sleep(20);
        }
        return EndsWithStatus(status, 0);
    }
};

TEST_F(LongRun, AbortConfirmedFinishesTheFirstArchiveAndEndsTheProgram) {
    ASSERT_NO_FATAL_FAILURE(StartLongRun());
    driver::Click(VisibleControl("Прервать"));
    const HWND question = WaitForAbortQuestion();
    ASSERT_NE(question, nullptr) << "no abort question";
    ASSERT_TRUE(StillInFirstArchive());
    ClickDialogButton(question, "OK");
    LetEntriesGo();

    EXPECT_TRUE(EndsByItselfWithoutABox(3, 60000));  // aborted
    ExpectFirstArchiveComplete();
    EXPECT_FALSE(FolderExists(InstallFolder() + "\\VelmoraWork")) << "the second archive was begun";
}

TEST_F(LongRun, EscDoesNothingAndAltF4AsksWhoseCancelLetsTheRunGoOn) {
    ASSERT_NO_FATAL_FAILURE(StartLongRun());
    driver::PressKey(VK_ESCAPE);
    Settle();
    EXPECT_EQ(FindDialog(kConfirmTitle), nullptr) << "Esc asked";
    EXPECT_EQ(ShownPage(), Progress);

    driver::PressKeyWith(VK_MENU, VK_F4);
    const HWND question = WaitForAbortQuestion();
    ASSERT_NE(question, nullptr) << "Alt+F4 did not ask";
    ASSERT_TRUE(StillInFirstArchive());
    ClickDialogButton(question, "Отмена");
    LetEntriesGo();

    ASSERT_TRUE(WaitForPage(Finish, 60000));
    EXPECT_TRUE(Shows("Обновление программы завершено."));
    EXPECT_FALSE(Shows("Обновление не завершено."));
    ExpectFirstArchiveComplete();
    EXPECT_EQ(ReadFileText(InstallFolder() + "\\VelmoraWork\\work.txt"), "work");
    EXPECT_TRUE(Running()) << "the program ended without being closed";

    // On the finish page Esc does nothing either, and Alt+F4 ends the program.
    ASSERT_TRUE(WaitForFocusText("Закрыть"));
    driver::PressKey(VK_ESCAPE);
    Settle();
    EXPECT_TRUE(Running()) << "Esc ended the program";
    EXPECT_EQ(ShownPage(), Finish);
    driver::PressKeyWith(VK_MENU, VK_F4);
    EXPECT_TRUE(EndsWithStatus(0));
}

TEST_F(LongRun, ModifiedEscAndAltF4AskNothingAndShiftAltF4ClosesAfterTheRun) {
    ASSERT_NO_FATAL_FAILURE(StartLongRun());
    for (const TChord& chord : kModifiedEscAndAltF4) {
        SCOPED_TRACE(chord.Name);
        driver::PressChord(chord.Modifiers, chord.Key);
        Settle();
        EXPECT_EQ(FindDialog(kConfirmTitle), nullptr) << chord.Name << " asked";
        EXPECT_EQ(ShownPage(), Progress);
        ASSERT_TRUE(driver::BringToFront(window_));
    }
    ASSERT_TRUE(StillInFirstArchive());

    // Not the window's Alt+F4 but the system's close: no question, and the run goes on to its end.
    const std::string label = FileNameLabel();
    driver::PressChord({VK_SHIFT, VK_MENU}, VK_F4);
    Settle();
    LetEntriesGo(1);
    const bool runGoesOn = WaitForFileNameLabelChange(label);
    EXPECT_EQ(FindDialog(kConfirmTitle), nullptr) << "Shift+Alt+F4 asked";
    ASSERT_TRUE(runGoesOn) << "the run stands still";
    LetEntriesGo();
    EXPECT_TRUE(EndsByItselfWithoutABox(0, 60000));  // closed, but the run completed
    ExpectFirstArchiveComplete();
    EXPECT_EQ(ReadFileText(InstallFolder() + "\\VelmoraWork\\work.txt"), "work") << "the run did not complete";
}

TEST_F(LongRun, CloseBoxAsksNothingAndTheRunCompletesBeforeTheProgramEnds) {
    ASSERT_NO_FATAL_FAILURE(StartLongRun(/*beforeRun=*/[this] { closeBox_ = driver::CloseBoxPoint(window_); }));
    driver::ClickPoint(closeBox_);
    Settle();
    // The run goes on past the next entry without a question.
    const std::string label = FileNameLabel();
    LetEntriesGo(1);
    ASSERT_TRUE(WaitForFileNameLabelChange(label));
    EXPECT_EQ(FindDialog(kConfirmTitle), nullptr) << "the close box asked";
    EXPECT_TRUE(Running());

    // "Прервать" no longer aborts: its question closes by itself as Cancel.
    ASSERT_TRUE(StillInFirstArchive());
    ASSERT_TRUE(WaitForFocusText("Прервать"));
    driver::PressKey(VK_RETURN);
    Settle();
    LetEntriesGo();
    EXPECT_TRUE(EndsWithStatus(0, 60000));
    ExpectFirstArchiveComplete();
    EXPECT_EQ(ReadFileText(InstallFolder() + "\\VelmoraWork\\work.txt"), "work") << "the run did not complete";
}

}  // namespace
}  // namespace e2e
