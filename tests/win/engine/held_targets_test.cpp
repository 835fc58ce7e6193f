// A file of the installation held open by another program (the installed program, still running)
// is found before the first write: its question comes while every file is as it was, so Abort
// leaves the installation untouched; Retry tests it again, Ignore skips it at its turn without a
// second question; one that already holds the update needs no question at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "common/archive_bytes.h"
#include "engine/run_context.h"
#include "engine/run_update_win.h"
#include "engine/test_hooks_win.h"
#include "global/dialog_buttons.h"
#include "global/ui_texts.h"
#include "global/wide_win.h"
#include "support/held_file.h"
#include "support/hook_reset.h"
#include "support/recorded_log.h"
#include "support/file_checks.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace {

constexpr int kCount = 40;

std::string Name(int entry) { return NumberedName(entry, ".txt"); }
std::string Old(int entry) { return "old " + std::to_string(entry); }
std::string New(int entry) { return "new " + std::to_string(entry); }
std::string ToUpper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class HeldTargetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateDirectoryW(Widen(source).c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(Widen(install).c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(Widen(map).c_str(), nullptr));
        run.SourceDir = source;
        run.Log = &log;
        host.InstallPath = install;
        TEntries entries;
        for (int k = 1; k <= kCount; ++k) {
            WriteTestFile(Target(k), Old(k));
            entries.push_back({"%InstallDir%\\" + Name(k), New(k)});
        }
        WriteTestFile(source + "\\UpdatesMap.dt", SoundArchive(entries).Bytes());
    }
    void TearDown() override {
        EXPECT_EQ(TemporaryFilesBelow(folder.Path()), std::vector<std::string>{});
        EXPECT_EQ(StagingFoldersBelow(folder.Path()), std::vector<std::string>{});
    }
    std::string Target(int entry) const { return map + "\\" + Name(entry); }
    std::string Question(int entry) const { return texts::FileWriteError(Target(entry)); }
    // The entries whose target changed, but for those held without read sharing (which cannot be
    // read, and so cannot have changed): none while a question before the first write is up.
    std::vector<int> Changed(const std::vector<int>& held = {}) const {
        std::vector<int> changed;
        for (int k = 1; k <= kCount; ++k)
            if (std::find(held.begin(), held.end(), k) == held.end() && ReadBytes(Target(k)) != Old(k))
                changed.push_back(k);
        return changed;
    }
    std::vector<std::string> QuestionTexts() const {
        std::vector<std::string> texts;
        for (const auto& question : host.Questions) texts.push_back(question.Text);
        return texts;
    }
    std::optional<TEntryAction> Logged(int entry) const {
        for (const auto& [target, action] : log.Entries)
            if (target == Target(entry)) return action;
        return std::nullopt;
    }

    TempFolder folder;
    std::string source = folder / "source";
    std::string install = folder / "install";
    std::string map = install + "\\VelmoraMap";
    TRunContext run;
    TScriptedHost host;
    TRecordedLog log;
};

TEST_F(HeldTargetsTest, AbortBeforeTheFirstWriteLeavesEveryFileAsItWas) {
    driver::HeldFile holder(Target(35), driver::HeldFile::TSharing::None);
    ASSERT_TRUE(holder.Holding());
    std::vector<int> changedWhileAsked{-1};
    host.OnAsk = [&] { changedWhileAsked = Changed({35}); };
    host.Answers = {mrAbort};

    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Failed);

    EXPECT_EQ(QuestionTexts(), std::vector<std::string>{Question(35)});
    EXPECT_EQ(host.Questions[0].Buttons, mbAbort | mbRetry | mbIgnore);
    EXPECT_EQ(changedWhileAsked, std::vector<int>{});
    holder.Release();
    EXPECT_EQ(Changed(), std::vector<int>{});
    ASSERT_EQ(host.ErrorBoxes.size(), 1u);
    EXPECT_EQ(host.ErrorBoxes[0].second, Question(35));
    EXPECT_EQ(Logged(35), TEntryAction::Failed);
}

TEST_F(HeldTargetsTest, RetryAfterTheHolderLetGoInstallsEverything) {
    std::optional<driver::HeldFile> holder(std::in_place, Target(35), driver::HeldFile::TSharing::None);
    ASSERT_TRUE(holder->Holding());
    host.OnAsk = [&] { holder.reset(); };  // the user closes the program, then answers Retry
    host.Answers = {mrRetry};

    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Complete);

    EXPECT_EQ(QuestionTexts(), std::vector<std::string>{Question(35)});
    for (int k = 1; k <= kCount; ++k) EXPECT_EQ(ReadBytes(Target(k)), New(k)) << k;
}

// Ignore skips the entry at its turn without asking again, also when its holder has let go by
// then; two held targets are asked about in table order.
TEST_F(HeldTargetsTest, IgnoreSkipsAtItsTurnWithoutASecondQuestionAndEachHeldTargetIsAskedInOrder) {
    std::optional<driver::HeldFile> late(std::in_place, Target(35), driver::HeldFile::TSharing::None);
    driver::HeldFile early(Target(12), driver::HeldFile::TSharing::None);
    ASSERT_TRUE(late->Holding() && early.Holding());
    std::vector<std::vector<int>> changedWhileAsked;
    host.OnAsk = [&] { changedWhileAsked.push_back(Changed({12, 35})); };
    host.Answers = {mrIgnore, mrIgnore};
    const HookReset<void(std::size_t, const std::function<void()>&)> entryReset{test_hooks::BeforeEntry};
    test_hooks::BeforeEntry = [&](std::size_t index, const std::function<void()>&) {
        if (index == 0) late.reset();
    };

    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Incomplete);

    EXPECT_EQ(QuestionTexts(), (std::vector<std::string>{Question(12), Question(35)}));
    EXPECT_EQ(changedWhileAsked, (std::vector<std::vector<int>>{{}, {}}));
    early.Release();
    for (int k = 1; k <= kCount; ++k) EXPECT_EQ(ReadBytes(Target(k)), k == 12 || k == 35 ? Old(k) : New(k)) << k;
    EXPECT_EQ(Logged(12), TEntryAction::Skipped);
    EXPECT_EQ(Logged(35), TEntryAction::Skipped);
    EXPECT_TRUE(host.ErrorBoxes.empty());
}

// The folder's listing spares the tests of targets that are not there; a held one spelt in other
// letters than the archive's is found all the same.
TEST_F(HeldTargetsTest, AHeldTargetSpeltInOtherLettersIsFoundBeforeTheFirstWrite) {
    WriteTestFile(source + "\\UpdatesMap.dt",
                  SoundArchive({{"%InstallDir%\\new.txt", "new"}, {"%InstallDir%\\" + ToUpper(Name(35)), New(35)}})
                      .Bytes());
    driver::HeldFile holder(Target(35), driver::HeldFile::TSharing::None);
    ASSERT_TRUE(holder.Holding());
    host.Answers = {mrAbort};

    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Failed);

    EXPECT_EQ(QuestionTexts(), std::vector<std::string>{texts::FileWriteError(map + "\\" + ToUpper(Name(35)))});
    EXPECT_FALSE(FileExists(map + "\\new.txt"));
}

// The running program's own files that did not change cost the user nothing.
TEST_F(HeldTargetsTest, AHeldTargetThatAlreadyHoldsTheUpdateNeedsNoQuestion) {
    WriteTestFile(Target(20), New(20));
    driver::HeldFile holder(Target(20), driver::HeldFile::TSharing::Read);
    ASSERT_TRUE(holder.Holding());

    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Complete);

    EXPECT_EQ(QuestionTexts(), std::vector<std::string>{});
    holder.Release();
    for (int k = 1; k <= kCount; ++k) EXPECT_EQ(ReadBytes(Target(k)), New(k)) << k;
    EXPECT_EQ(Logged(20), TEntryAction::Unchanged);
    EXPECT_EQ(Logged(21), TEntryAction::Replaced);
}

// A held target whose bytes differ is asked about, read sharing or not.
TEST_F(HeldTargetsTest, AHeldTargetThatCanBeReadButDiffersIsAskedAbout) {
    driver::HeldFile holder(Target(20), driver::HeldFile::TSharing::Read);
    ASSERT_TRUE(holder.Holding());
    host.Answers = {mrAbort};

    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Failed);

    EXPECT_EQ(QuestionTexts(), std::vector<std::string>{Question(20)});
    holder.Release();
    EXPECT_EQ(Changed(), std::vector<int>{});
}

// A target held only after the check is asked about at its turn, as before: the entries before it
// are replaced by then.
TEST_F(HeldTargetsTest, ATargetHeldOnlyAfterTheCheckIsAskedAboutAtItsTurn) {
    std::optional<driver::HeldFile> holder;
    std::vector<int> changedWhileAsked;
    host.OnAsk = [&] { changedWhileAsked = Changed({35}); };
    host.Answers = {mrIgnore};
    const HookReset<void(std::size_t, const std::function<void()>&)> entryReset{test_hooks::BeforeEntry};
    test_hooks::BeforeEntry = [&](std::size_t index, const std::function<void()>&) {
        if (index == 0) holder.emplace(Target(35), driver::HeldFile::TSharing::None);
    };

    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Incomplete);

    EXPECT_EQ(QuestionTexts(), std::vector<std::string>{Question(35)});
    std::vector<int> before;
    for (int k = 1; k < 35; ++k) before.push_back(k);
    // Written ahead, entries after it may have been written into temporary files, never committed.
    EXPECT_EQ(changedWhileAsked, before);
    holder.reset();
    EXPECT_EQ(ReadBytes(Target(35)), Old(35));
    EXPECT_EQ(ReadBytes(Target(kCount)), New(kCount));
}

// An abort confirmed while the questions are asked stops the run before its first write.
TEST_F(HeldTargetsTest, AnAbortConfirmedDuringTheQuestionsWritesNothing) {
    driver::HeldFile holder(Target(35), driver::HeldFile::TSharing::None);
    ASSERT_TRUE(holder.Holding());
    // The program is ending: the question closes with Cancel, as a closed dialog does.
    host.OnAsk = [&] { host.AbortedFlag = true; };
    host.Answers = {mrCancel};

    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Aborted);

    holder.Release();
    EXPECT_EQ(Changed(), std::vector<int>{});
    EXPECT_TRUE(host.ErrorBoxes.empty());
}

// The installed program, still running: its exe, and a DLL it loaded, are mapped as images, which
// open for deleting but never for writing. Each is found before the first write, in table order
// with the other held files, and one that already holds the update is left without a question.
struct TImageCase {
    const char* Name;
    const char* File;
};

class HeldImageTest : public HeldTargetsTest, public ::testing::WithParamInterface<TImageCase> {
protected:
    std::string Image() const { return map + "\\" + GetParam().File; }
    // Entries 1..kCount with the image's entry between 20 and 21, holding `imageBytes`.
    void WriteUpdate(const std::string& imageBytes) {
        TEntries entries;
        for (int k = 1; k <= kCount; ++k) {
            entries.push_back({"%InstallDir%\\" + Name(k), New(k)});
            if (k == 20) entries.push_back({"%InstallDir%\\" + std::string(GetParam().File), imageBytes});
        }
        WriteTestFile(source + "\\UpdatesMap.dt", SoundArchive(entries).Bytes());
    }
};

TEST_P(HeldImageTest, IsAskedAboutBeforeTheFirstWriteInTableOrder) {
    driver::HeldFile earlier(Target(10), driver::HeldFile::TSharing::None);
    ASSERT_TRUE(earlier.Holding());
    driver::HeldFile holder(Image(), driver::HeldFile::TSharing::Image);
    ASSERT_TRUE(holder.Holding());
    const std::string image = ReadBytes(Image());
    WriteUpdate("new image");
    std::vector<std::vector<int>> changedWhileAsked;
    host.OnAsk = [&] { changedWhileAsked.push_back(Changed({10})); };
    host.Answers = {mrIgnore, mrRetry, mrAbort};

    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Failed);

    EXPECT_EQ(QuestionTexts(), (std::vector<std::string>{Question(10), texts::FileWriteError(Image()),
                                                        texts::FileWriteError(Image())}));
    EXPECT_EQ(changedWhileAsked, (std::vector<std::vector<int>>{{}, {}, {}}));
    earlier.Release();
    EXPECT_EQ(Changed(), std::vector<int>{});
    EXPECT_TRUE(ReadBytes(Image()) == image);
}

TEST_P(HeldImageTest, ThatAlreadyHoldsTheUpdateNeedsNoQuestion) {
    driver::HeldFile holder(Image(), driver::HeldFile::TSharing::Image);
    ASSERT_TRUE(holder.Holding());
    WriteUpdate(ReadBytes(Image()));

    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Complete);

    EXPECT_EQ(QuestionTexts(), std::vector<std::string>{});
    for (int k = 1; k <= kCount; ++k) EXPECT_EQ(ReadBytes(Target(k)), New(k)) << k;
    bool logged = false;
    for (const auto& [target, action] : log.Entries)
        if (target == Image()) logged = action == TEntryAction::Unchanged;
    EXPECT_TRUE(logged);
}

INSTANTIATE_TEST_SUITE_P(Images, HeldImageTest,
                         ::testing::Values(TImageCase{"RunningProgram", "velmoramap.exe"},
                                           TImageCase{"LoadedLibrary", "velmoracore.dll"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The check handles the window's messages at least every 50 ms of its clock, between the targets
// it tests and while it compares a held file's bytes, as the other checks before the first write
// do. Here each reading of the clock advances it 10 ms.
struct TPacingCase {
    const char* Name;
    std::size_t HeldBytes;  // of a held target that already holds the update; none when 0
};

class CheckPacingTest : public HeldTargetsTest, public ::testing::WithParamInterface<TPacingCase> {};

TEST_P(CheckPacingTest, HandlesTheWindowsMessagesEvery50Ms) {
    constexpr std::uint64_t kStep = 10;
    std::optional<driver::HeldFile> holder;
    if (GetParam().HeldBytes > 0) {
        TEntries entries;
        for (int k = 1; k <= kCount; ++k)
            entries.push_back({"%InstallDir%\\" + Name(k), k == 20 ? Pattern(GetParam().HeldBytes, 20) : New(k)});
        WriteTestFile(source + "\\UpdatesMap.dt", SoundArchive(entries).Bytes());
        WriteTestFile(Target(20), Pattern(GetParam().HeldBytes, 20));
        holder.emplace(Target(20), driver::HeldFile::TSharing::Read);
        ASSERT_TRUE(holder->Holding());
    }
    std::uint64_t now = 0;
    bool turnsBegun = false;
    std::vector<std::uint64_t> handled;  // the clock at each handling before the first turn
    const HookReset<std::uint64_t()> clockReset{test_hooks::SealCheckClock};
    test_hooks::SealCheckClock = [&] { return now += kStep; };
    host.OnProcessMessages = [&](int) {
        if (!turnsBegun) handled.push_back(now);
    };
    const HookReset<void(std::size_t, const std::function<void()>&)> entryReset{test_hooks::BeforeEntry};
    test_hooks::BeforeEntry = [&](std::size_t, const std::function<void()>&) { turnsBegun = true; };

    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Complete);

    // The clock was read for every target tested, and for every chunk compared.
    EXPECT_GE(now, kStep * (kCount + GetParam().HeldBytes / (64 << 10)));
    ASSERT_FALSE(handled.empty());
    EXPECT_LE(handled.front(), 50 + 2 * kStep);
    for (std::size_t i = 1; i < handled.size(); ++i)
        EXPECT_LE(handled[i] - handled[i - 1], 50 + 2 * kStep) << "handling " << i;
    EXPECT_LE(now - handled.back(), 50 + 2 * kStep);
}

INSTANTIATE_TEST_SUITE_P(Checks, CheckPacingTest,
                         ::testing::Values(TPacingCase{"ManyTargets", 0},
                                           TPacingCase{"ALargeHeldFileThatHoldsTheUpdate", std::size_t{8} << 20}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
