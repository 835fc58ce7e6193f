// One start of the real setup.exe, copied into a fresh folder of its own beside the archives that a
// test writes there, and driven as a person would: keys and clicks in, texts and files out.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/archive_bytes.h"
#include "engine/bundle_format.h"
#include "global/handles_win.h"
#include "support/file_checks.h"
#include "support/process.h"
#include "support/temp_folder.h"
#include "support/test_files.h"
#include "support/throwaway_machine.h"

namespace e2e {

inline const std::string kTitle = "Установка обновлений";
inline const std::string kConfirmTitle = "Подтверждение";
inline const std::string kErrorTitle = "Ошибка";

// The pages, told apart by which of their buttons is visible.
enum TPage { Welcome = 0, Settings = 1, Progress = 2, Finish = 3, NoPage = -1 };
const char* PageName(int page);

// A key pressed with modifiers held, as sent with driver::PressChord.
struct TChord {
    const char* Name;
    std::initializer_list<WORD> Modifiers;
    WORD Key;
};
// Esc and Alt+F4 with another modifier: no command of the wizard, on any page, also during a run.
inline const TChord kModifiedEscAndAltF4[] = {
    {"Shift+Esc", {VK_SHIFT}, VK_ESCAPE},
    {"Ctrl+Esc", {VK_CONTROL}, VK_ESCAPE},
    {"Ctrl+Alt+F4", {VK_CONTROL, VK_MENU}, VK_F4},
};

// Ends the program when a test's time is up, so that a hung run fails the test instead of the suite.
class TWatchdog {
public:
    TWatchdog(HANDLE process, DWORD limitMs);
    TWatchdog(const TWatchdog&) = delete;
    TWatchdog& operator=(const TWatchdog&) = delete;
    ~TWatchdog();
    bool Fired() const;

private:
    UniqueHandle process_;
    UniqueHandle stop_;
    UniqueHandle fired_;
    UniqueHandle thread_;
    DWORD limitMs_;
    static DWORD WINAPI Watch(void* self);
};

// Creates `folder`\VelmoraMap\velmoramap.exe, which marks a folder holding the installed programs.
void MarkInstalled(const std::string& folder);
std::string ReadFileText(const std::string& path);

// A folder on drive C that the test makes (a probe's place, the default installation folder) and
// removes again with everything in it. The folder must not exist before.
class TMadeFolder {
public:
    explicit TMadeFolder(const std::string& path);
    TMadeFolder(const TMadeFolder&) = delete;
    TMadeFolder& operator=(const TMadeFolder&) = delete;
    ~TMadeFolder();
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::string top_;  // the highest folder that this guard created
};
// A folder name in the root of drive C that no other test or run uses.
std::string ShortFolderName();

class SetupTest : public ::testing::Test {
protected:
    // Every wait of a test is bounded; the watchdog bounds the whole start of the program.
    static constexpr DWORD kWaitMs = 15000;
    static constexpr DWORD kRunLimitMs = 90000;

    // setup.exe is a process of its own: it reads the machine's uninstall entries and probes drive C,
    // and it writes into the Windows folders; only a machine that is thrown away may see that.
    void SetUp() override { SKIP_UNLESS_THROWAWAY_MACHINE(); }
    void TearDown() override;

    const std::string& Folder() const { return folder_.Path(); }
    // Not made: a test makes it or lets the program make it. Short, because it is typed.
    std::string InstallFolder() const { return installRoot_.Path() + "\\Korlund"; }
    void WriteArchive(const std::string& name, const TArchiveBytes& archive);

    // Before Launch: the program started is the test build whose run holds each archive entry
    // until LetEntriesGo lets it go (setup_slow.exe), so a test acts while the run is in flight.
    void HoldEntries();
    void LetEntriesGo(long count = kAllEntries);
    // Before Launch: the program started is setup.exe as built with a vendor key (setup_keyed.exe,
    // whose throwaway key pair lies in the build folder, SEAL_TEST_KEYS).
    void UseKeyedBuild() { keyed_ = true; }
    static constexpr long kAllEntries = 1 << 20;
    // Before Launch: the test build, whose unattended run waits `ms` instead of a second before
    // it tries a target that cannot be written again.
    void ShortenRetryWait(DWORD ms);

    // Before Launch: the program started is a bundle, Update.exe in the test's folder, that dtpack
    // makes of the program and the update in `release` (a folder of the test's own); `change`, when
    // given, is done to the bundle's file before it starts (cut short, a byte altered).
    void UseBundle(const std::string& release, std::function<void(const std::string& bundle)> change = {},
                   const TUpdateIdentity& identity = {});
    // Before Launch: the program is started from a console of its own, as one typed in cmd
    // (tests/helpers/console_parent.cpp), which ends with it; ConsoleText then gives that console's
    // lines once the program has ended. Nothing of the program's windows is watched.
    void UseConsole() { console_ = true; }
    std::string ConsoleText() const;
    // The program started: setup.exe, or Update.exe for a bundle.
    std::string ProgramPath() const;

    // Before Launch: a variable set in the program's environment (WINEDLLOVERRIDES, for one).
    void SetEnvironment(const std::string& name, const std::string& value) { environment_.emplace_back(name, value); }

    // Starts setup.exe with the watchdog and the command-line arguments given; the window may not
    // be shown yet (a discovery box first).
    void Launch(const std::string& arguments = {});
    // Launch, then wait for the wizard on the welcome page with the focus on "Далее".
    void Start(const std::string& arguments = {});
    void WaitForWizard();

    // Welcome -> Settings with Enter; the field has the focus, its text selected.
    void GoToSettings();
    // Types over the selected text of the field and reads it back.
    void TypeInstallPath(const std::string& path);
    // Settings with the path typed, then "Начать" with Enter in the field.
    void StartRun(const std::string& path);

    int ShownPage() const;
    ::testing::AssertionResult WaitForPage(int page, DWORD timeoutMs = kWaitMs) const;
    std::string FocusText() const;
    ::testing::AssertionResult WaitForFocusText(const std::string& text, DWORD timeoutMs = kWaitMs) const;
    HWND FocusedEdit(DWORD timeoutMs = kWaitMs) const;
    HWND InstallPathField() const;
    // The texts of the wizard's visible controls but the path field.
    std::set<std::string> VisibleTexts() const;
    // Visible controls of the wizard showing exactly this text.
    bool Shows(const std::string& text) const;
    HWND VisibleControl(const std::string& text) const;
    // The text of LabelFileName while the progress page is shown ("Подготовка..." or "Файл: ...").
    std::string FileNameLabel() const;
    // Waits until the label shows something other than `before`.
    ::testing::AssertionResult WaitForFileNameLabelChange(const std::string& before, DWORD timeoutMs = kWaitMs) const;

    // A top-level window of the program other than the wizard, titled so.
    HWND FindDialog(const std::string& title) const;
    HWND WaitForDialog(const std::string& title, DWORD timeoutMs = kWaitMs) const;
    // The message of a box: its static texts that are not empty, joined by new lines.
    static std::string DialogMessage(HWND dialog);
    static std::vector<std::string> DialogButtons(HWND dialog);
    static void ClickDialogButton(HWND dialog, const std::string& caption);

    // Sends the wizard's thread three empty messages and waits for each: once they are through,
    // the keys sent before them have been taken from its queue and handled.
    void Settle() const;

    ::testing::AssertionResult WaitForExit(DWORD timeoutMs = kWaitMs);
    ::testing::AssertionResult EndsWithStatus(DWORD status, DWORD timeoutMs = kWaitMs);
    bool Running() const;
    DWORD ProcessId() const { return process_->Id(); }

    HWND window_ = nullptr;

private:
    TempFolder folder_;
    TMadeFolder installRoot_{ShortFolderName()};
    std::unique_ptr<driver::ChildProcess> process_;
    std::unique_ptr<TWatchdog> watchdog_;
    UniqueHandle entryGate_;
    std::string entryGateName_;
    std::string retryWaitMs_;
    driver::ChildProcess::TEnvironment environment_;
    bool keyed_ = false;
    std::string bundleRelease_;
    std::function<void(const std::string&)> bundleChange_;
    TUpdateIdentity bundleIdentity_;
    bool console_ = false;
};

}  // namespace e2e
