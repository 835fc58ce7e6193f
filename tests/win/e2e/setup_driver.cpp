/*
 * Starts the setup program as a child process and drives its wizard from outside, by listing
 * windows, pressing keys, clicking and polling. Launch puts the chosen build or a bundle into the
 * test's folder, starts it and arms a watchdog; WaitForWizard then fills window_, from which the
 * page, focus and text readers work. HoldEntries, ShortenRetryWait and UseBundle prepare state
 * that Launch reads, so they have to be called before it. The waits for pages, focus and dialogs
 * share one polling loop with a deadline. TearDown ends a program that is still running.
 */
#include "setup_driver.h"

#include <algorithm>
#include <fstream>

#include "global/folders_win.h"
#include "support/bundle_files.h"
#include "global/path_text.h"
#include "global/wide_win.h"
#include "global/win_error_win.h"
#include "support/box_reader.h"
#include "support/window_driver.h"

namespace e2e {

namespace {

// The one button that each page has, by page number.
const char* const kPageButtons[] = {"Далее", "Начать", "Прервать", "Закрыть"};

// Gives an empty string when the call fails, as for a window that closed while the list was being
// walked.
std::string ClassName(HWND window) {
    wchar_t name[256] = L"";
    const int length = GetClassNameW(window, name, 256);
    return Narrow(std::wstring_view(name, static_cast<std::size_t>(length > 0 ? length : 0)));
}

// Carries the search into the enumeration callback and the result out of it, through the single
// LPARAM. Found stays null when nothing matches.
struct TFindDialog {
    DWORD ProcessId;
    HWND Wizard;
    std::wstring Title;
    HWND Found;
};

BOOL CALLBACK FindDialogProc(HWND window, LPARAM param) {
    auto* find = reinterpret_cast<TFindDialog*>(param);
    if (window == find->Wizard || !IsWindowVisible(window)) return TRUE;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != find->ProcessId) return TRUE;
    // The stored title is read without a message to the program, so a busy program cannot block
    // the search. The whole title must match.
    if (Widen(driver::StoredText(window)) != find->Title) return TRUE;
    find->Found = window;
    // FALSE ends the enumeration at the first match. EnumWindows then returns FALSE as well, so
    // FindDialog goes by Found and not by that result.
    return FALSE;
}

// The controls as the system keeps them: text, class and visibility read without a message to the
// program, so that polling costs nothing while a run keeps the program's thread busy (a message
// would wait up to the engine's next processing of pending messages for every control). An edit
// field keeps its typed text to itself: read it with driver::WindowText.
struct TSeen {
    HWND Window;
    std::string ClassName;
    std::string Text;
    bool Visible;
};

BOOL CALLBACK CollectSeen(HWND window, LPARAM param) {
    reinterpret_cast<std::vector<TSeen>*>(param)->push_back(
        {window, ClassName(window), driver::StoredText(window), IsWindowVisible(window) != FALSE});
    return TRUE;
}

// A snapshot: a control may change or vanish right after it. EnumChildWindows also goes down into
// nested windows, so controls inside a panel are found.
std::vector<TSeen> Seen(HWND parent) {
    std::vector<TSeen> seen;
    EnumChildWindows(parent, CollectSeen, reinterpret_cast<LPARAM>(&seen));
    return seen;
}

// The condition is tried before the clock, so a timeout of 0 still looks once. Conditions may
// store what they found through their captures, as FocusedEdit and WaitForDialog do.
template <typename Condition>
bool WaitFor(DWORD timeoutMs, Condition condition) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        if (condition()) return true;
        if (GetTickCount64() >= end) return false;
        Sleep(20);
    }
}

}  // namespace

// The order is that of kPageButtons. A number outside 0 to 3 gives "none", so the result can go
// straight into a failure message.
const char* PageName(int page) {
    static const char* const names[] = {"Wellcome", "Settings", "Progress", "Finish"};
    return page >= 0 && page <= 3 ? names[page] : "none";
}

// --- watchdog -------------------------------------------------------------------------------

TWatchdog::TWatchdog(HANDLE process, DWORD limitMs) : limitMs_(limitMs) {
    // The watchdog waits on its own duplicate of the handle, so it does not depend on how long the
    // caller keeps the original open.
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        RaiseLastError("DuplicateHandle");
    process_.Reset(copy);
    // Both events are manual-reset and start unsignalled, so once fired_ is set, Fired gives true
    // however often it is asked.
    stop_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    fired_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!stop_ || !fired_) RaiseLastError("CreateEventW");
    // The thread starts last because Watch uses the three handles above at once.
    thread_.Reset(CreateThread(nullptr, 0, Watch, this, 0, nullptr));
    if (!thread_) RaiseLastError("CreateThread");
}

// The thread reads members through `this`, so it has to end before they are destroyed. Setting
// stop_ wakes it without waiting for the limit.
TWatchdog::~TWatchdog() {
    SetEvent(stop_.Get());
    WaitForSingleObject(thread_.Get(), INFINITE);
}

bool TWatchdog::Fired() const { return WaitForSingleObject(fired_.Get(), 0) == WAIT_OBJECT_0; }

DWORD WINAPI TWatchdog::Watch(void* self) {
    auto* watchdog = static_cast<TWatchdog*>(self);
    const HANDLE waits[] = {watchdog->process_.Get(), watchdog->stop_.Get()};
    // The end of the process or stop_ ends the wait with nothing to do. Only a timeout kills, and
    // fired_ is set first, so whoever sees the process end this way can already learn why. The
    // killed program has exit status 99.
    if (WaitForMultipleObjects(2, waits, FALSE, watchdog->limitMs_) == WAIT_TIMEOUT) {
        SetEvent(watchdog->fired_.Get());
        TerminateProcess(watchdog->process_.Get(), 99);
    }
    return 0;
}

// --- files ----------------------------------------------------------------------------------

void MarkInstalled(const std::string& folder) {
    ForceDirectories(folder + "\\VelmoraMap");
    WriteTestFile(folder + "\\VelmoraMap\\velmoramap.exe", "installed");
}

// A missing file gives the same empty string as an empty one; use FileExists to tell them apart.
// Binary mode keeps line ends as they are on disk.
std::string ReadFileText(const std::string& path) {
    std::ifstream file(Widen(path).c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Makes only a name, not the folder. The process id keeps parallel test programs apart and the
// counter separates calls: process 4120 gets C:\e2e-4120-1, then C:\e2e-4120-2.
std::string ShortFolderName() {
    static int counter = 0;
    return "C:\\e2e-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
}

TMadeFolder::TMadeFolder(const std::string& path) : path_(path) {
    // The destructor removes a whole tree, so a folder that was there before is refused.
    if (FileExists(path) || FolderExists(path)) throw std::runtime_error(path + " exists before the test");
    // The highest missing level is what this guard removes again.
    std::string level = path;
    top_ = path;
    // Climbs until a parent exists. For C:\A\B\C with only C:\A present, top_ moves from C:\A\B\C
    // to C:\A\B and stops there, so C:\A survives the removal. The length check stops at a bare
    // drive such as C:.
    for (;;) {
        const std::string parent = SplitFilePath(level).Folder;
        if (parent.empty() || parent.size() <= 2 || FolderExists(parent)) break;
        top_ = parent;
        level = parent;
    }
    ForceDirectories(path);
    if (!FolderExists(path)) throw std::runtime_error("cannot make " + path);
}

TMadeFolder::~TMadeFolder() { RemoveTree(top_); }

// --- the program ----------------------------------------------------------------------------

void SetupTest::TearDown() {
    if (watchdog_ && watchdog_->Fired())
        ADD_FAILURE() << "setup.exe was still running after " << kRunLimitMs / 1000
                      << " s and was ended by the watchdog";
    // process_ is null when the test ended before Launch. The screenshot comes before Kill, while
    // the window is still on the screen.
    if (process_ && !process_->WaitForExit(0)) {
        if (window_) driver::SaveScreenshot(driver::ScreenshotFolder() + "e2e_failure.bmp");
        process_->Kill();
    }
    watchdog_.reset();
    process_.reset();
}

void SetupTest::WriteArchive(const std::string& name, const TArchiveBytes& archive) {
    WriteTestFile(folder_ / name, archive.Bytes());
}

void SetupTest::HoldEntries() {
    static int counter = 0;
    entryGateName_ = "setup-entries-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
    // The count starts at zero, so the program stops at its first entry until LetEntriesGo adds to
    // it. Launch passes the name on in an environment variable.
    entryGate_.Reset(CreateSemaphoreW(nullptr, 0, kAllEntries, Widen(entryGateName_).c_str()));
    if (!entryGate_) RaiseLastError("CreateSemaphoreW");
}

void SetupTest::LetEntriesGo(long count) {
    // Each unit lets one entry pass. A release that would take the count above kAllEntries adds
    // nothing and ends in RaiseLastError.
    if (!ReleaseSemaphore(entryGate_.Get(), count, nullptr)) RaiseLastError("ReleaseSemaphore");
}

void SetupTest::ShortenRetryWait(DWORD ms) { retryWaitMs_ = std::to_string(ms); }

void SetupTest::UseBundle(const std::string& release, std::function<void(const std::string& bundle)> change,
                          const TUpdateIdentity& identity) {
    // A release that is not empty is what switches Launch from the plain program to a bundle. The
    // change runs there, after the bundle is made and before it starts.
    bundleRelease_ = release;
    bundleChange_ = std::move(change);
    bundleIdentity_ = identity;
}

std::string SetupTest::ConsoleText() const { return ReadFileText(folder_ / "console.txt"); }

// A copied build is called setup.exe whichever one it is, so the file name does not tell the
// builds apart.
std::string SetupTest::ProgramPath() const { return folder_ / (bundleRelease_.empty() ? "setup.exe" : "Update.exe"); }

void SetupTest::Launch(const std::string& arguments) {
    const std::string program = ProgramPath();
    driver::ChildProcess::TEnvironment hooks;
    if (entryGate_) hooks.emplace_back("SETUP_SLOW_ENTRY_GATE", entryGateName_);
    if (!retryWaitMs_.empty()) hooks.emplace_back("SETUP_SLOW_RETRY_WAIT_MS", retryWaitMs_);
    // A hook decides before keyed_: with held entries and the keyed build both asked for,
    // setup_slow.exe is used.
    const std::string built = !hooks.empty() ? "setup_slow.exe" : keyed_ ? "setup_keyed.exe" : "setup.exe";
    if (bundleRelease_.empty()) {
        if (!CopyFileW(Widen(driver::SiblingPath(built)).c_str(), Widen(program).c_str(), FALSE))
            RaiseLastError("CopyFileW " + built);
    } else {
        MakeBundle(bundleRelease_, program, built, bundleIdentity_);
        if (bundleChange_) bundleChange_(program);
    }
    // Added only after the build is chosen, so a test's own variables do not select setup_slow.exe
    // by themselves.
    hooks.insert(hooks.end(), environment_.begin(), environment_.end());
    if (console_) {
        // Here the child is console_parent.exe, so the process id, the exit status and the
        // watchdog concern it and not the program it is told to start. Both paths are quoted for
        // spaces; `arguments` goes in as given, so its quotes are the caller's task.
        process_ = std::make_unique<driver::ChildProcess>(
            driver::SiblingPath("console_parent.exe"), "\"" + (folder_ / "console.txt") + "\" \"" + program + "\" " + arguments,
            folder_.Path(), hooks);
    } else {
        process_ = std::make_unique<driver::ChildProcess>(program, arguments, folder_.Path(), hooks);
    }
    // The limit runs from the start of the program over the whole test, not over each single wait.
    watchdog_ = std::make_unique<TWatchdog>(process_->Handle(), kRunLimitMs);
}

void SetupTest::WaitForWizard() {
    // Title and process are not enough: a window of another class is passed over and the search
    // goes on at the next poll.
    ASSERT_TRUE(WaitFor(20000, [&] {
        const HWND found = driver::FindTopWindow(kTitle, process_->Id());
        if (found && ClassName(found) == "TFormMain") window_ = found;
        return window_ != nullptr;
    })) << "the wizard window did not appear";
    ASSERT_TRUE(driver::BringToFront(window_)) << "the wizard window is not in front";
    ASSERT_TRUE(WaitForPage(Welcome));
    ASSERT_TRUE(WaitForFocusText("Далее"));
}

void SetupTest::Start(const std::string& arguments) {
    ASSERT_NO_FATAL_FAILURE(Launch(arguments));
    ASSERT_NO_FATAL_FAILURE(WaitForWizard());
}

void SetupTest::GoToSettings() {
    ASSERT_TRUE(WaitForFocusText("Далее"));
    driver::PressKey(VK_RETURN);
    ASSERT_TRUE(WaitForPage(Settings));
    ASSERT_NE(FocusedEdit(), nullptr) << "the installation path field has no focus";
}

void SetupTest::TypeInstallPath(const std::string& path) {
    const HWND edit = FocusedEdit();
    ASSERT_NE(edit, nullptr);
    // Typing replaces the selected text, but an empty path types nothing and would leave the old
    // one in place.
    if (path.empty()) {
        driver::PressKey(VK_DELETE);  // the whole text is selected
    } else {
        driver::TypeText(path);
    }
    // The typed keys take time to arrive. Without this wait, the Return in StartRun could come
    // while the field holds only part of the path.
    ASSERT_TRUE(WaitFor(kWaitMs, [&] { return driver::WindowText(edit) == path; }))
        << "the field shows \"" << driver::WindowText(edit) << "\" instead of \"" << path << "\"";
}

// Returns right after the key. Whether the progress page or a question follows is for the caller
// to wait for.
void SetupTest::StartRun(const std::string& path) {
    ASSERT_NO_FATAL_FAILURE(GoToSettings());
    ASSERT_NO_FATAL_FAILURE(TypeInstallPath(path));
    driver::PressKey(VK_RETURN);
}

int SetupTest::ShownPage() const {
    int shown = NoPage;
    for (const auto& control : Seen(window_)) {
        if (!control.Visible || control.ClassName != "Button") continue;
        for (int page = 0; page < 4; ++page) {
            if (control.Text != kPageButtons[page]) continue;
            // If "Далее" and "Начать" are both visible, `shown` is 0 when page 1 matches, and the
            // result is NoPage. WaitForPage then polls on until one page is left.
            if (shown != NoPage && shown != page) return NoPage;  // two pages at once
            shown = page;
        }
    }
    return shown;
}

::testing::AssertionResult SetupTest::WaitForPage(int page, DWORD timeoutMs) const {
    if (WaitFor(timeoutMs, [&] { return ShownPage() == page; })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "page " << PageName(page) << " not shown; shown: "
                                         << PageName(ShownPage());
}

std::string SetupTest::FocusText() const { return driver::StoredText(driver::FocusedControl(window_)); }

::testing::AssertionResult SetupTest::WaitForFocusText(const std::string& text, DWORD timeoutMs) const {
    if (WaitFor(timeoutMs, [&] { return FocusText() == text; })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the focus is not on \"" << text << "\" but on \"" << FocusText() << "\"";
}

HWND SetupTest::FocusedEdit(DWORD timeoutMs) const {
    HWND edit = nullptr;
    WaitFor(timeoutMs, [&] {
        const HWND focus = driver::FocusedControl(window_);
        if (focus && ClassName(focus) == "Edit") edit = focus;
        return edit != nullptr;
    });
    return edit;
}

// Takes the first edit field in the wizard, visible or not, so another one placed ahead of it
// would be returned instead.
HWND SetupTest::InstallPathField() const {
    for (const auto& control : Seen(window_))
        if (control.ClassName == "Edit") return control.Window;
    return nullptr;
}

std::set<std::string> SetupTest::VisibleTexts() const {
    std::set<std::string> texts;
    for (const auto& control : Seen(window_))
        if (control.Visible && !control.Text.empty() && control.ClassName != "Edit") texts.insert(control.Text);
    return texts;
}

bool SetupTest::Shows(const std::string& text) const { return VisibleControl(text) != nullptr; }

HWND SetupTest::VisibleControl(const std::string& text) const {
    for (const auto& control : Seen(window_))
        if (control.Visible && control.Text == text) return control.Window;
    return nullptr;
}

// The label is known only by its text: the preparing text or the "Файл: " prefix. The result is
// empty while neither is visible.
std::string SetupTest::FileNameLabel() const {
    for (const auto& control : Seen(window_)) {
        if (!control.Visible || control.ClassName != "Static") continue;
        if (control.Text == "Подготовка..." || control.Text.starts_with("Файл: ")) return control.Text;
    }
    return {};
}

::testing::AssertionResult SetupTest::WaitForFileNameLabelChange(const std::string& before, DWORD timeoutMs) const {
    if (WaitFor(timeoutMs, [&] {
            const std::string now = FileNameLabel();
            // An empty reading is no change, so a label that merely disappears does not pass for
            // progress of the run.
            return !now.empty() && now != before;
        }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the file label stays \"" << before << "\"";
}

HWND SetupTest::FindDialog(const std::string& title) const {
    TFindDialog find{process_->Id(), window_, Widen(title), nullptr};
    EnumWindows(FindDialogProc, reinterpret_cast<LPARAM>(&find));
    return find.Found;
}

HWND SetupTest::WaitForDialog(const std::string& title, DWORD timeoutMs) const {
    // Stays null on a timeout. The wait for readiness gets the full timeout again, so the call can
    // take about twice timeoutMs.
    HWND dialog = nullptr;
    WaitFor(timeoutMs, [&] { return (dialog = FindDialog(title)) != nullptr; });
    // A box takes its texts and buttons as it opens: wait until it can be read and pressed.
    if (dialog) driver::WaitForBoxReady(dialog, timeoutMs);
    return dialog;
}

std::string SetupTest::DialogMessage(HWND dialog) { return driver::ReadBox(dialog).Message; }

std::vector<std::string> SetupTest::DialogButtons(HWND dialog) { return driver::ReadBox(dialog).Buttons; }

// The caption is compared as stored, with its ampersand: "&Да" matches and "Да" does not. A
// missing button is not a fatal failure, so the test goes on.
void SetupTest::ClickDialogButton(HWND dialog, const std::string& caption) {
    for (const auto& control : Seen(dialog)) {
        if (control.ClassName == "Button" && control.Text == caption) {
            driver::Click(control.Window);
            return;
        }
    }
    ADD_FAILURE() << "no button \"" << caption << "\" in the box";
}

void SetupTest::Settle() const {
    for (int i = 0; i < 3; ++i) {
        DWORD_PTR result = 0;
        // The call returns when the window's thread has handled the message, or after kWaitMs at
        // the latest. The result is ignored, so a busy program is not a failure here.
        SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, kWaitMs, &result);
    }
}

::testing::AssertionResult SetupTest::WaitForExit(DWORD timeoutMs) {
    if (process_->WaitForExit(timeoutMs)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "setup.exe has not ended within " << timeoutMs << " ms (page "
                                         << PageName(ShownPage()) << ")";
}

::testing::AssertionResult SetupTest::EndsWithStatus(DWORD status, DWORD timeoutMs) {
    const auto ended = WaitForExit(timeoutMs);
    // The exit code means something only once the process has ended, so a timeout is passed on
    // with its own message.
    if (!ended) return ended;
    if (process_->ExitCode() == status) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "setup.exe ended with status " << process_->ExitCode();
}

// A timeout of 0 only asks and does not wait. Before Launch there is no process and the answer is
// false.
bool SetupTest::Running() const { return process_ && !process_->WaitForExit(0); }

}  // namespace e2e
