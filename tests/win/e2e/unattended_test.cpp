// setup.exe driven by its command line, as a deployment script starts it: /S runs the update with
// no window at any time, /D= names the folder, /LOG= writes what was done, and the exit status
// tells the outcome. The log is read back line by line, without the date and time before each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <tuple>

#include "app/usage_text.h"
#include "global/folders_win.h"
#include "global/path_text.h"
#include "global/ui_texts.h"
#include "global/wide_win.h"
#include "setup_driver.h"
#include "support/box_reader.h"
#include "support/held_file.h"
#include "support/pe_imports.h"
#include "support/unix_shell.h"
#include "support/window_driver.h"

namespace e2e {
namespace {

const TEntries kMap = {{"%InstallDir%\\map.txt", "new map"},
                       {"%InstallDir%\\Data\\Sub\\legend.txt", "new legend"},
                       {"%InstallDir%\\shared.txt", "new shared"}};
const TEntries kWork = {{"%InstallDir%\\work.txt", "new work"}};

struct TSeenWindow {
    std::string ClassName;
    std::string Title;
    bool operator<(const TSeenWindow& other) const {
        return std::tie(ClassName, Title) < std::tie(other.ClassName, other.Title);
    }
};

struct TFindVisible {
    DWORD ProcessId;
    std::vector<std::pair<HWND, TSeenWindow>> Found;
};

BOOL CALLBACK CollectVisible(HWND window, LPARAM param) {
    auto* find = reinterpret_cast<TFindVisible*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != find->ProcessId || !IsWindowVisible(window)) return TRUE;
    wchar_t name[256] = L"";
    const int length = GetClassNameW(window, name, 256);
    find->Found.push_back(
        {window, {Narrow(std::wstring_view(name, static_cast<std::size_t>(length > 0 ? length : 0))),
                  driver::WindowText(window)}});
    return TRUE;
}

class Unattended : public SetupTest {
public:  // the cases of the tables prepare and name their files with these
    using SetupTest::Folder;
    using SetupTest::InstallFolder;
    using SetupTest::ShortenRetryWait;
    using SetupTest::WriteArchive;
    std::string MapFile(const std::string& name) const { return InstallFolder() + "\\VelmoraMap\\" + name; }
    std::string WorkFile(const std::string& name) const { return InstallFolder() + "\\VelmoraWork\\" + name; }
    std::string Archive(const std::string& name) const { return Folder() + "\\" + name; }
    std::string LogFile() const { return Folder() + "\\" + logName_; }
    std::string LogSwitch() const { return "\"/LOG=" + LogFile() + "\""; }

    // An installation with the old map.txt, and both archives beside the program.
    void PrepareUpdate() {
        MarkInstalled(InstallFolder());
        WriteTestFile(MapFile("map.txt"), "old map");
        WriteArchive("UpdatesMap.dt", SoundArchive(kMap));
        WriteArchive("UpdatesWork.dt", SoundArchive(kWork));
    }
    void ExpectNothingWritten() const {
        EXPECT_EQ(ReadFileText(MapFile("map.txt")), "old map");
        EXPECT_FALSE(FolderExists(MapFile("Data")));
        EXPECT_FALSE(FileExists(MapFile("shared.txt")));
        EXPECT_FALSE(FolderExists(InstallFolder() + "\\VelmoraWork"));
    }
    std::vector<std::string> LogStart(const std::string& arguments) const {
        return {"Запуск: \"" + Folder() + "\\setup.exe\" " + arguments};
    }

protected:
    // The program's visible top-level windows now; each one seen is also kept in seen_.
    std::vector<std::pair<HWND, TSeenWindow>> VisibleWindows() {
        TFindVisible find{ProcessId(), {}};
        EnumWindows(CollectVisible, reinterpret_cast<LPARAM>(&find));
        for (const auto& found : find.Found) seen_.insert(found.second);
        return find.Found;
    }
    // Looks at the program's windows every few milliseconds until `done` holds; false when the time
    // is up first.
    bool WatchUntil(const std::function<bool()>& done, DWORD timeoutMs = kWaitMs) {
        const ULONGLONG end = GetTickCount64() + timeoutMs;
        for (;;) {
            VisibleWindows();
            if (done()) return true;
            if (GetTickCount64() >= end) return false;
            Sleep(5);
        }
    }
    // Watches the program to its end, then expects its status and that it never showed a window.
    void ExpectEndsWithoutAWindow(DWORD status) {
        EXPECT_TRUE(WatchUntil([&] { return !Running(); }, 60000)) << "setup.exe did not end";
        EXPECT_TRUE(EndsWithStatus(status, 0));
        ExpectNoWindowSeen();
    }
    void ExpectNoWindowSeen() const {
        for (const TSeenWindow& window : seen_)
            ADD_FAILURE() << "setup.exe showed a window: class " << window.ClassName << ", \"" << window.Title << "\"";
    }

    // The lines of the log after their date and time. Once the run has ended, a log without its
    // byte-order mark, or a line without date and time, fails the test.
    std::vector<std::string> LogLines(bool ended = true) const {
        std::string text = ReadFileText(LogFile());
        if (ended) {
            EXPECT_TRUE(text.starts_with("\xEF\xBB\xBF")) << "the log has no UTF-8 byte-order mark";
        }
        if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
        static const std::regex stamp("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} ");
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find("\r\n", at);
            const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? text.size() : end + 2;
            if (ended) {
                EXPECT_TRUE(std::regex_search(line, stamp)) << "no date and time: " << line;
            }
            lines.push_back(line.size() > 20 ? line.substr(20) : line);
        }
        return lines;
    }
    // While the run goes on.
    bool LogHolds(const std::string& line) const {
        for (const std::string& logged : LogLines(/*ended=*/false))
            if (logged == line) return true;
        return false;
    }

    // The wizard's error box with `message`, closed with Enter; under /S no window at all. Then
    // the program ends with `status`.
    // `screenshot`: a file name in the screenshot folder for the box, when given.
    void ExpectErrorBoxOrNothing(bool silent, const std::string& message, DWORD status, const char* screenshot = nullptr) {
        if (silent) {
            ASSERT_NO_FATAL_FAILURE(ExpectEndsWithoutAWindow(status));
            return;
        }
        HWND box = nullptr;
        ASSERT_TRUE(WatchUntil([&] {
            for (const auto& [window, seen] : VisibleWindows())
                if (seen.Title == "Ошибка" && seen.ClassName == "#32770") box = window;
            return box != nullptr || !Running();
        }));
        ASSERT_NE(box, nullptr) << "no box";
        ASSERT_TRUE(driver::WaitForBoxReady(box));
        EXPECT_EQ(driver::ReadBox(box).Message, message);
        ASSERT_TRUE(driver::BringToFront(box));
        if (screenshot) driver::SaveScreenshot(driver::ScreenshotFolder() + screenshot, box);
        driver::PressKey(VK_RETURN);
        EXPECT_TRUE(EndsWithStatus(status));
        for (const TSeenWindow& seen : seen_) EXPECT_NE(seen.ClassName, "TFormMain") << "the wizard opened";
    }

    std::set<TSeenWindow> seen_;
    std::string logName_ = "журнал setup.log";  // below Folder()
};

std::vector<std::string> operator+(std::vector<std::string> lines, const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

bool OpensForReading(const std::string& path, DWORD share) {
    const UniqueHandle file(
        CreateFileW(Widen(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(file);
}

// The folder the wizard would propose, a target replaced, one created, one held open with write
// sharing by another program (written in place), and no window while the run is in flight.
TEST_F(Unattended, SoundArchivesInstallEverythingWithNoWindowAtAnyTime) {
    TMadeFolder install("C:\\Program Files\\Korlund");
    MarkInstalled(install.Path());
    const std::string map = install.Path() + "\\VelmoraMap\\";
    WriteTestFile(map + "map.txt", "old map");
    WriteTestFile(map + "shared.txt", "old shared");
    driver::HeldFile sharing(map + "shared.txt", driver::HeldFile::TSharing::ReadWrite);
    ASSERT_TRUE(sharing.Holding());
    WriteArchive("UpdatesMap.dt", SoundArchive(kMap));
    WriteArchive("UpdatesWork.dt", SoundArchive(kWork));

    HoldEntries();
    const std::string arguments = "/S " + LogSwitch();
    ASSERT_NO_FATAL_FAILURE(Launch(arguments));
    // In flight: both archives checked, the first entry held.
    ASSERT_TRUE(WatchUntil([&] { return LogHolds("Архив проверен: \"" + Archive("UpdatesWork.dt") + "\"."); }));
    // A reader that lets the run go on writing follows the log; one that does not, as cmd's type
    // opens a file, is refused while the run writes.
    EXPECT_TRUE(OpensForReading(LogFile(), FILE_SHARE_READ | FILE_SHARE_WRITE));
    EXPECT_FALSE(OpensForReading(LogFile(), FILE_SHARE_READ));
    for (std::size_t i = 0; i < kMap.size() + kWork.size(); ++i) {
        LetEntriesGo(1);
        WatchUntil([] { return false; }, 100);
    }
    ASSERT_NO_FATAL_FAILURE(ExpectEndsWithoutAWindow(0));

    sharing.Release();
    EXPECT_EQ(ReadFileText(map + "map.txt"), "new map");
    EXPECT_EQ(ReadFileText(map + "Data\\Sub\\legend.txt"), "new legend");
    EXPECT_EQ(ReadFileText(map + "shared.txt"), "new shared");
    EXPECT_EQ(ReadFileText(install.Path() + "\\VelmoraWork\\work.txt"), "new work");
    const std::vector<std::string> expected = LogStart(arguments) + std::vector<std::string>{
                              "Папка установки: \"" + install.Path() + "\".",
                              "Архив проверен: \"" + Archive("UpdatesMap.dt") + "\".",
                              "Архив проверен: \"" + Archive("UpdatesWork.dt") + "\".",
                              "Заменён: \"" + map + "map.txt\".",
                              "Создан: \"" + map + "Data\\Sub\\legend.txt\".",
                              "Записан на месте: \"" + map + "shared.txt\".",
                              "Создан: \"" + install.Path() + "\\VelmoraWork\\work.txt\".",
                              "Итог: обновление завершено (код завершения 0).",
                          };
    EXPECT_EQ(LogLines(), expected);
}

// Windows' known DLLs: the loader takes them from the system folder whatever the search order.
const std::set<std::string> kKnownDlls = {"kernel32.dll", "user32.dll", "gdi32.dll",   "advapi32.dll",
                                          "shell32.dll",  "ole32.dll",  "oleaut32.dll", "comdlg32.dll",
                                          "shlwapi.dll",  "msvcrt.dll", "imm32.dll"};

// A DLL planted beside setup.exe under the name of each DLL it imports, and of bcrypt.dll, which it
// loads for the seal check, is never loaded. Wine is told to prefer a DLL found by the search order
// for every name that is not a known DLL, as Windows does.
TEST_F(Unattended, DllsPlantedBesideTheProgramAreNeverLoaded) {
    PrepareUpdate();
    const TUnixShellRun seal = RunUnixShell("sha256sum UpdatesMap.dt UpdatesWork.dt > SHA256SUMS", Folder());
    ASSERT_EQ(seal.Status, 0) << seal.Output;
    std::vector<std::string> names = ImportedDllNames(driver::SiblingPath("setup.exe"));
    ASSERT_FALSE(names.empty()) << "no import table read";
    names.push_back("bcrypt.dll");
    std::string overrides;
    for (const std::string& name : names) {
        ASSERT_TRUE(CopyFileW(Widen(driver::SiblingPath("planted.dll")).c_str(), Widen(Archive(name)).c_str(), FALSE))
            << name;
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!kKnownDlls.count(lower)) overrides += (overrides.empty() ? "" : ",") + lower.substr(0, lower.rfind('.'));
    }
    SetEnvironment("WINEDLLOVERRIDES", overrides + "=n,b");

    ASSERT_NO_FATAL_FAILURE(Launch("/S " + LogSwitch() + " /D=" + InstallFolder()));
    ASSERT_NO_FATAL_FAILURE(ExpectEndsWithoutAWindow(0));
    for (const std::string& name : names) EXPECT_FALSE(FileExists(Archive(name) + ".loaded")) << name << " was loaded";
    EXPECT_EQ(ReadFileText(MapFile("map.txt")), "new map");
    EXPECT_EQ(ReadFileText(WorkFile("work.txt")), "new work");
}

// Runs under /S that fail: status 1, no window, the log names the message, and what the case
// says about the files.
class UnattendedFailure;
struct TFailureCase {
    const char* Name;
    std::string (*Arguments)(const Unattended&);  // after /S and the log switch
    void (*Prepare)(UnattendedFailure&);
    std::vector<std::string> (*Log)(const Unattended&);  // after the line of the start
};

class UnattendedFailure : public Unattended, public ::testing::WithParamInterface<TFailureCase> {
public:
    std::unique_ptr<driver::HeldFile> held;
    std::unique_ptr<TMadeFolder> proposed;
    std::vector<std::unique_ptr<TMadeFolder>> installed;  // each holds the program
};

std::string NamedFolder(const Unattended& t) { return "/D=" + t.InstallFolder(); }

const TFailureCase kFailures[] = {
    {"DamagedArchiveWritesNothing", NamedFolder,
     [](UnattendedFailure& t) {
         t.PrepareUpdate();
         TArchiveBytes work = SoundArchive(kWork);
         t.WriteArchive("UpdatesWork.dt", work.CutTo(work.Size() - 2));
     },
     [](const Unattended& t) {
         const std::string message = "Ошибка чтения архива: \"" + t.Archive("UpdatesWork.dt") + "\", \"" +
                                     t.WorkFile("work.txt") + "\".";
         return std::vector<std::string>{"Папка установки: \"" + t.InstallFolder() + "\".",
                                         "Архив проверен: \"" + t.Archive("UpdatesMap.dt") + "\".",
                                         "Архив не прошёл проверку: " + message, "Ошибка: " + message};
     }},
    // A file and a folder of one name: no write, no retries; the run stops at its check.
    {"FileAndFolderOfOneNameWriteNothing", NamedFolder,
     [](UnattendedFailure& t) {
         t.PrepareUpdate();
         t.WriteArchive("UpdatesWork.dt",
                        SoundArchive({{"%InstallDir%\\work.txt", "new work"}, {"%InstallDir%\\WORK.TXT\\x.txt", "x"}}));
     },
     [](const Unattended& t) {
         const std::string message = texts::FolderCreateError(t.WorkFile("WORK.TXT"));
         return std::vector<std::string>{"Папка установки: \"" + t.InstallFolder() + "\".",
                                         "Архив проверен: \"" + t.Archive("UpdatesMap.dt") + "\".",
                                         "Архив не прошёл проверку: " + message, "Ошибка: " + message};
     }},
    {"MissingFolderIsNotCreated", [](const Unattended& t) { return "/D=" + t.InstallFolder() + "\\Нет такой"; },
     [](UnattendedFailure& t) { t.PrepareUpdate(); },
     [](const Unattended& t) {
         return std::vector<std::string>{"Папка установки: \"" + t.InstallFolder() + "\\Нет такой\".",
                                         "Ошибка: Ошибка создания директории. Укажите другое имя."};
     }},
    // Thirty tries a second apart (shortened here by the test build), then "Отказ".
    {"HeldTargetStopsTheRunAfterItsRetries", NamedFolder,
     [](UnattendedFailure& t) {
         t.PrepareUpdate();
         t.held = std::make_unique<driver::HeldFile>(t.MapFile("map.txt"), driver::HeldFile::TSharing::None);
         t.ShortenRetryWait(10);
     },
     [](const Unattended& t) {
         const std::string message = "Ошибка записи файла: \"" + t.MapFile("map.txt") + "\".";
         std::vector<std::string> lines{"Папка установки: \"" + t.InstallFolder() + "\".",
                                        "Архив проверен: \"" + t.Archive("UpdatesMap.dt") + "\".",
                                        "Архив проверен: \"" + t.Archive("UpdatesWork.dt") + "\".",
                                        "Вопрос: " + message};
         lines.insert(lines.end(), 30, "Ответ без участия пользователя: Повтор.");
         return lines + std::vector<std::string>{"Ответ без участия пользователя: Отказ.",
                                                 "Не записан: \"" + t.MapFile("map.txt") + "\".",
                                                 "Ошибка: " + message};
     }},
    // A seal that does not list the second archive: the check line of that archive gives the verdict
    // and its reason.
    {"SealWithoutTheSecondArchive", NamedFolder,
     [](UnattendedFailure& t) {
         t.PrepareUpdate();
         const TUnixShellRun seal = RunUnixShell("sha256sum UpdatesMap.dt > SHA256SUMS", t.Folder());
         ASSERT_EQ(seal.Status, 0) << seal.Output;
     },
     [](const Unattended& t) {
         const std::string message = texts::ArchiveNotAuthentic(t.Archive("UpdatesWork.dt"));
         return std::vector<std::string>{"Папка установки: \"" + t.InstallFolder() + "\".",
                                         "Архив не прошёл проверку: " + message +
                                             " Причина: архив не указан в SHA256SUMS.",
                                         "Ошибка: " + message};
     }},
    // Nobody can say "Да" to a folder the run only guessed: one without the installed program.
    {"ProposedFolderWithoutTheProgramIsNotUsed", [](const Unattended&) { return std::string(); },
     [](UnattendedFailure& t) {
         t.PrepareUpdate();
         t.proposed = std::make_unique<TMadeFolder>("C:\\Program Files\\Korlund");
     },
     [](const Unattended&) {
         return std::vector<std::string>{"Папка установки: \"C:\\Program Files\\Korlund\".",
                                         "Вопрос: Не обнаружена программа в указанной папке. Продолжить?",
                                         "Ответ без участия пользователя: Отмена."};
     }},
    // The program in the default folder and a copy any user could make under C:\: the run cannot
    // tell which is the installation, so it installs into neither and asks for /D=.
    {"ProgramFoundInTwoFoldersIsInstalledIntoNone", [](const Unattended&) { return std::string(); },
     [](UnattendedFailure& t) {
         t.PrepareUpdate();
         for (const char* folder : {"C:\\Program Files\\Korlund", "C:\\Korlund"}) {
             t.installed.push_back(std::make_unique<TMadeFolder>(folder));
             MarkInstalled(folder);
         }
     },
     [](const Unattended&) {
         return std::vector<std::string>{
             "Ошибка: Программа обнаружена в нескольких папках: \"C:\\Program Files\\Korlund\", \"C:\\Korlund\". "
             "Укажите папку установки параметром /D=."};
     }},
};

TEST_P(UnattendedFailure, EndsWithStatus1AndTheLogNamesTheMessage) {
    ASSERT_NO_FATAL_FAILURE(GetParam().Prepare(*this));
    const std::string named = GetParam().Arguments(*this);
    const std::string arguments = "/S " + LogSwitch() + (named.empty() ? "" : " " + named);
    ASSERT_NO_FATAL_FAILURE(Launch(arguments));
    ASSERT_NO_FATAL_FAILURE(ExpectEndsWithoutAWindow(1));
    if (held) held->Release();

    ExpectNothingWritten();
    EXPECT_FALSE(FolderExists(InstallFolder() + "\\Нет такой"));
    if (proposed) {
        EXPECT_FALSE(FolderExists(proposed->Path() + "\\VelmoraMap"));
    }
    for (const auto& folder : installed) {
        EXPECT_EQ(ReadFileText(folder->Path() + "\\VelmoraMap\\velmoramap.exe"), "installed");
        EXPECT_FALSE(FileExists(folder->Path() + "\\VelmoraMap\\map.txt"));
        EXPECT_FALSE(FolderExists(folder->Path() + "\\VelmoraWork"));
    }
    EXPECT_EQ(LogLines(), LogStart(arguments) + GetParam().Log(*this) +
                              std::vector<std::string>{"Итог: ошибка, обновление не завершено (код завершения 1)."});
}

INSTANTIATE_TEST_SUITE_P(Table, UnattendedFailure, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<TFailureCase>& info) { return info.param.Name; });

// /D= takes the rest of the line: blanks and Cyrillic letters, with or without quotes around it.
struct TFolderCase {
    const char* Name;
    const char* Subfolder;  // below the test's installation folder
    std::string (*Switch)(const std::string& folder);
};

std::string Plain(const std::string& folder) { return "/D=" + folder; }

class UnattendedFolder : public Unattended, public ::testing::WithParamInterface<TFolderCase> {};

TEST_P(UnattendedFolder, InstallsIntoTheFolderNamed) {
    const std::string folder = InstallFolder() + "\\" + GetParam().Subfolder;
    MarkInstalled(folder);
    WriteArchive("UpdatesMap.dt", SoundArchive({{"%InstallDir%\\map.txt", "new map"}}));
    const std::string named = GetParam().Switch(folder);
    ASSERT_NO_FATAL_FAILURE(Launch("/S " + LogSwitch() + " " + named));
    ASSERT_NO_FATAL_FAILURE(ExpectEndsWithoutAWindow(0));
    EXPECT_EQ(ReadFileText(folder + "\\VelmoraMap\\map.txt"), "new map");
    const std::vector<std::string> lines = LogLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Папка установки: \"" + folder + "\".");
}

INSTANTIATE_TEST_SUITE_P(Table, UnattendedFolder,
                         ::testing::Values(TFolderCase{"Blanks", "Program Files  x", Plain},
                                           TFolderCase{"Cyrillic", "Корлунд", Plain},
                                           TFolderCase{"BlanksAndCyrillic", "Мои программы\\Корлунд 2", Plain},
                                           TFolderCase{"Quoted", "Мои программы\\Корлунд 3",
                                                       [](const std::string& f) { return "/D=\"" + f + "\""; }},
                                           // Blanks at either end go, as the wizard trims its field.
                                           TFolderCase{"BlanksAround", "Корлунд 4",
                                                       [](const std::string& f) { return "/D=  " + f + " \t"; }},
                                           TFolderCase{"BlanksInsideTheQuotedSwitch", "Корлунд 5",
                                                       [](const std::string& f) { return "\"/D= " + f + "\""; }}),
                         [](const ::testing::TestParamInfo<TFolderCase>& info) { return info.param.Name; });

// What ends the program before anything is done: the box of /?, a command line not understood,
// a log that cannot be created. A box only without /S; the wizard never.
struct TBeforeAnythingCase {
    const char* Name;
    std::string (*Arguments)(const Unattended&);
    DWORD Status;
    std::string (*Box)(const Unattended&);  // its text; nullptr: no window at all
    const char* BoxTitle;
    const char* Screenshot;
    void (*Prepare)(const Unattended&);  // besides the update; nullptr: nothing more
    // The log's lines after the start's; nullptr: no log at all.
    std::vector<std::string> (*Log)(const Unattended&) = nullptr;
};

std::string Usage() { return UsageText(); }

// A file where the log path names a folder: no folder can be made there, so no log can be created.
const std::string kNotAFolderBytes = "a file, not a folder";
std::string NotAFolder(const Unattended& t) { return t.Folder() + "\\не папка"; }
std::string LogBelowAFile(const Unattended& t) { return NotAFolder(t) + "\\setup.log"; }
void WriteFileInTheLogsWay(const Unattended& t) { WriteTestFile(NotAFolder(t), kNotAFolderBytes); }

class BeforeAnything : public Unattended, public ::testing::WithParamInterface<TBeforeAnythingCase> {};

TEST_P(BeforeAnything, EndsWithItsStatusAndChangesNothing) {
    const TBeforeAnythingCase& c = GetParam();
    PrepareUpdate();
    if (c.Prepare) c.Prepare(*this);
    ASSERT_NO_FATAL_FAILURE(Launch(c.Arguments(*this)));
    if (c.Box) {
        HWND box = nullptr;
        ASSERT_TRUE(WatchUntil([&] {
            for (const auto& [window, seen] : VisibleWindows())
                if (seen.Title == c.BoxTitle && seen.ClassName == "#32770") box = window;
            return box != nullptr || !Running();
        })) << "no box";
        ASSERT_NE(box, nullptr) << "no box";
        ASSERT_TRUE(driver::WaitForBoxReady(box));
        const driver::TBox read = driver::ReadBox(box);
        EXPECT_EQ(read.Message, c.Box(*this));
        EXPECT_EQ(read.Buttons, std::vector<std::string>{"OK"});
        if (c.Screenshot) {
            ASSERT_TRUE(driver::WaitForPainted(box));
            driver::SaveScreenshot(driver::ScreenshotFolder() + c.Screenshot, box);
        }
        ASSERT_TRUE(driver::BringToFront(box));
        driver::PressKey(VK_RETURN);
        EXPECT_TRUE(EndsWithStatus(c.Status));
        for (const TSeenWindow& seen : seen_) EXPECT_NE(seen.ClassName, "TFormMain") << "the wizard opened";
    } else {
        ASSERT_NO_FATAL_FAILURE(ExpectEndsWithoutAWindow(c.Status));
    }
    ExpectNothingWritten();
    if (c.Log) {
        EXPECT_EQ(LogLines(), LogStart(c.Arguments(*this)) + c.Log(*this));
    } else {
        EXPECT_FALSE(FileExists(LogFile())) << "a log was written";
    }
    if (c.Prepare) {
        EXPECT_EQ(ReadFileText(NotAFolder(*this)), kNotAFolderBytes) << "the file in the log's way changed";
    }
}

// What the log says of a command line it refuses: the problem, the switches the program takes.
std::vector<std::string> RefusalLogged(const std::string& problem) {
    std::vector<std::string> lines{texts::LogError(problem), std::string(texts::kSwitchesHeading)};
    for (const TSwitchRow& row : kSwitchRows)
        lines.push_back(std::string(row.Name) + std::string(texts::kSwitchDash) + std::string(row.Meaning));
    lines.push_back("Итог: командная строка не распознана (код завершения 87).");
    return lines;
}

std::string FolderNotLastBox(const Unattended& t) {
    return texts::FolderSwitchNotLast("/LOG=" + t.LogFile()) + "\n\n" + Usage();
}

const TBeforeAnythingCase kBeforeAnything[] = {
    {"Help", [](const Unattended& t) { return "/? " + t.LogSwitch(); }, 0, [](const Unattended&) { return Usage(); },
     "Установка обновлений", "usage_box.bmp", nullptr},
    {"HelpUnderS", [](const Unattended& t) { return "/S /? " + t.LogSwitch(); }, 0, nullptr, nullptr, nullptr,
     nullptr},
    // A command line not understood is written to the log it names, which is opened first.
    {"UnknownSwitch", [](const Unattended& t) { return "/X " + t.LogSwitch(); }, 87,
     [](const Unattended&) { return "Параметр не распознан: \"/X\".\n\n" + Usage(); }, "Установка обновлений",
     "unknown_switch_box.bmp", nullptr, [](const Unattended&) { return RefusalLogged(texts::UnknownArgument("/X")); }},
    {"UnknownSwitchUnderS", [](const Unattended& t) { return "/S /Q " + t.LogSwitch(); }, 87, nullptr, nullptr,
     nullptr, nullptr, [](const Unattended&) { return RefusalLogged(texts::UnknownArgument("/Q")); }},
    {"OtherInstallersSwitchesUnderS", [](const Unattended& t) { return "/quiet /S /qn " + t.LogSwitch(); }, 87, nullptr,
     nullptr, nullptr, nullptr, [](const Unattended&) { return RefusalLogged(texts::UnknownArgument("/quiet")); }},
    {"SilentTwice", [](const Unattended& t) { return "/S " + t.LogSwitch() + " /S"; }, 87, nullptr, nullptr, nullptr,
     nullptr, [](const Unattended&) { return RefusalLogged(texts::UnknownArgument("/S")); }},
    // /D= takes the rest of the line: a switch after it was put there by mistake.
    {"FolderSwitchNotLast",
     [](const Unattended& t) { return "\"/D=C:\\Program Files\\Korlund\" " + t.LogSwitch(); }, 87, FolderNotLastBox,
     "Установка обновлений", "folder_not_last_box.bmp", nullptr,
     [](const Unattended& t) { return RefusalLogged(texts::FolderSwitchNotLast("/LOG=" + t.LogFile())); }},
    {"FolderSwitchNotLastUnderS",
     [](const Unattended& t) { return "/S /D=" + t.InstallFolder() + " " + t.LogSwitch(); }, 87, nullptr, nullptr,
     nullptr, nullptr, [](const Unattended& t) { return RefusalLogged(texts::FolderSwitchNotLast("/LOG=" + t.LogFile())); }},
    // A log that cannot be created: 1622, as msiexec says of a log it cannot use; no run.
    {"LogThatCannotBeCreated", [](const Unattended& t) { return "\"/LOG=" + LogBelowAFile(t) + "\""; }, 1622,
     [](const Unattended& t) { return "Ошибка создания журнала: \"" + LogBelowAFile(t) + "\"."; }, "Ошибка",
     "log_not_created_box.bmp", WriteFileInTheLogsWay},
    {"LogThatCannotBeCreatedUnderS", [](const Unattended& t) { return "/S \"/LOG=" + LogBelowAFile(t) + "\""; },
     1622, nullptr, nullptr, nullptr, WriteFileInTheLogsWay},
    // The log is judged before the rest of the command line: a log that cannot be created is
    // that, whatever else is wrong.
    {"LogThatCannotBeCreatedBesideAnUnknownSwitch",
     [](const Unattended& t) { return "/S /quiet \"/LOG=" + LogBelowAFile(t) + "\""; }, 1622, nullptr, nullptr, nullptr,
     WriteFileInTheLogsWay},
};

INSTANTIATE_TEST_SUITE_P(Table, BeforeAnything, ::testing::ValuesIn(kBeforeAnything),
                         [](const ::testing::TestParamInfo<TBeforeAnythingCase>& info) { return info.param.Name; });

// A log path that names one of the update's own files or one of its targets, however it is spelt,
// is refused before anything is opened for writing: status 1622, every file byte for byte as it
// was, nothing installed.
// The wizard says why in a box; /S shows nothing.
struct TOwnFileCase {
    const char* Name;
    std::string (*Log)(const Unattended&);  // relative paths are taken in the archives' folder
    bool Silent;
};

class LogOverAnUpdateFile : public Unattended, public ::testing::WithParamInterface<TOwnFileCase> {};

std::string ShortName(const std::string& path) {
    wchar_t buffer[MAX_PATH] = L"";
    const DWORD length = GetShortPathNameW(Widen(path).c_str(), buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? Narrow(buffer) : path;
}

TEST_P(LogOverAnUpdateFile, IsRefusedAndChangesNothing) {
    const TOwnFileCase& c = GetParam();
    PrepareUpdate();
    WriteTestFile(Archive("SHA256SUMS"), "0000  UpdatesMap.dt\n");
    const std::vector<std::string> own = {"UpdatesMap.dt", "UpdatesWork.dt", "SHA256SUMS"};
    std::vector<std::string> before;
    for (const std::string& name : own) before.push_back(ReadFileText(Archive(name)));
    const std::string log = c.Log(*this);
    const std::string arguments = std::string(c.Silent ? "/S " : "") + "\"/LOG=" + log + "\" /D=" + InstallFolder();
    ASSERT_NO_FATAL_FAILURE(Launch(arguments));
    ASSERT_NO_FATAL_FAILURE(ExpectErrorBoxOrNothing(c.Silent, texts::LogIsUpdateFile(log), 1622));
    for (std::size_t i = 0; i < own.size(); ++i) EXPECT_EQ(ReadFileText(Archive(own[i])), before[i]) << own[i];
    EXPECT_EQ(ReadFileText(Archive("setup.exe")), ReadFileText(driver::SiblingPath("setup.exe")));
    EXPECT_FALSE(FileExists(Archive("SHA256SUMS.sig"))) << "a log was written as the seal's signature";
    ExpectNothingWritten();
}

const TOwnFileCase kOwnFiles[] = {
    {"TheArchiveByItsName", [](const Unattended&) { return std::string("UpdatesMap.dt"); }, true},
    {"TheArchiveInTheWizard", [](const Unattended&) { return std::string("UpdatesMap.dt"); }, false},
    {"TheOtherArchiveInOtherCase", [](const Unattended& t) { return t.Folder() + "\\updatesWORK.DT"; }, true},
    {"TheSealThroughDotDot",
     [](const Unattended& t) { return t.Folder() + "\\..\\" + SplitFilePath(t.Folder()).Name + "\\SHA256SUMS"; },
     true},
    {"TheSealByItsShortName", [](const Unattended& t) { return ShortName(t.Archive("SHA256SUMS")); }, true},
    {"TheSignatureThatIsNotThere", [](const Unattended& t) { return t.Folder() + "\\sha256sums.SIG"; }, true},
    {"TheArchiveWithATrailingDot", [](const Unattended& t) { return t.Folder() + "\\UpdatesMap.dt."; }, true},
    {"TheProgramItself", [](const Unattended& t) { return t.Folder() + "\\.\\SETUP.exe"; }, true},
    // The update's targets, as the run's check resolves them for the folder /D= names.
    {"AnExistingTargetInOtherCase", [](const Unattended& t) { return t.MapFile("MAP.TXT"); }, true},
    {"ATargetTheUpdateCreates", [](const Unattended& t) { return t.MapFile("shared.txt"); }, true},
    {"ATargetInAFolderTheUpdateMakesInTheWizard",
     [](const Unattended& t) { return t.MapFile("Data\\Sub\\..\\Sub\\legend.txt"); }, false},
    {"ATargetOfTheSecondArchive",
     [](const Unattended& t) { return t.InstallFolder() + "\\VelmoraWork\\work.txt"; }, true},
};

INSTANTIATE_TEST_SUITE_P(Table, LogOverAnUpdateFile, ::testing::ValuesIn(kOwnFiles),
                         [](const ::testing::TestParamInfo<TOwnFileCase>& info) { return info.param.Name; });

// An earlier log of this program, as its first line begins, with more lines after it than a run
// writes, so that a log written over it without emptying it first would show.
const std::string kEarlierLog = "\xEF\xBB\xBF" "2024-11-02 17:45:10 Запуск: \"D:\\прежний\\setup.exe\" /S\r\n" +
                                std::string(200, '.') + "\r\n2024-11-02 17:45:11 Итог: прежний итог.\r\n" +
                                std::string(2048, '.') + "\r\n2024-11-02 17:45:12 прежний конец.\r\n";

// Where nothing of somebody else's stands at the log path, the run writes its log there: a new
// file, in a folder made for it when there is none; an empty file; an earlier log of ours, emptied
// first.
struct TTakenLogCase {
    const char* Name;
    const char* LogName;  // below the test's folder
    const std::string* Before;  // the file at the log path before the run; nullptr: none
};

class TakenLog : public Unattended, public ::testing::WithParamInterface<TTakenLogCase> {};

const std::string kEmpty;

TEST_P(TakenLog, HoldsThisRunsLogAlone) {
    const TTakenLogCase& c = GetParam();
    logName_ = c.LogName;
    PrepareUpdate();
    if (c.Before) WriteTestFile(LogFile(), *c.Before);
    const std::string arguments = "/S " + LogSwitch() + " /D=" + InstallFolder();
    ASSERT_NO_FATAL_FAILURE(Launch(arguments));
    ASSERT_NO_FATAL_FAILURE(ExpectEndsWithoutAWindow(0));
    const std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), LogStart(arguments).front());
    EXPECT_EQ(lines.back(), "Итог: обновление завершено (код завершения 0).");
    EXPECT_EQ(ReadFileText(LogFile()).find("прежний"), std::string::npos) << "the earlier log's bytes are still there";
    EXPECT_EQ(ReadFileText(MapFile("map.txt")), "new map");
}

INSTANTIATE_TEST_SUITE_P(Table, TakenLog,
                         ::testing::Values(TTakenLogCase{"AnEarlierLogOfOurs", "журнал setup.log", &kEarlierLog},
                                           TTakenLogCase{"AnEmptyFile", "журнал setup.log", &kEmpty},
                                           TTakenLogCase{"InAFolderThatDoesNotExistYet",
                                                         "нет папки\\ещё одной\\setup.log", nullptr}),
                         [](const ::testing::TestParamInfo<TTakenLogCase>& info) { return info.param.Name; });

// What stands at a log path and is not ours to replace: a second name of another file (made on
// the Unix side, where a hard link is one command; Windows counts both names), somebody's text,
// an installed program. Refused as the update's own files are: status 1622, the wizard's box, every
// byte of every name kept, nothing installed.
struct TRefusedLogCase {
    const char* Name;
    // Makes what the case needs; `kept` gets the log path first, then any other name of it.
    void (*Prepare)(Unattended&, std::vector<std::string>& kept);
    bool Silent;
};

class RefusedLog : public Unattended, public ::testing::WithParamInterface<TRefusedLogCase> {};

DWORD LinkCount(const std::string& path) {
    const UniqueHandle file(CreateFileW(Widen(path).c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        0, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !GetFileInformationByHandle(file.Get(), &info)) return 0;
    return info.nNumberOfLinks;
}

void SecondNameOfAnEarlierLog(Unattended& t, std::vector<std::string>& kept) {
    SKIP_WITHOUT_UNIX_SIDE();
    WriteTestFile(t.Archive("earlier.log"), kEarlierLog);
    const TUnixShellRun link = RunUnixShell("ln earlier.log second-name.log", t.Folder());
    ASSERT_EQ(link.Status, 0) << link.Output;
    kept = {t.Archive("second-name.log"), t.Archive("earlier.log")};
    ASSERT_EQ(LinkCount(kept.front()), 2u) << "Windows does not see the two names of one file";
}

// A log's folder that is a link (a junction in C:\Logs2, made by a user who made the folder): an
// earlier log where it points is not written over through it.
void AnEarlierLogBehindALinkedFolder(Unattended& t, std::vector<std::string>& kept) {
    SKIP_WITHOUT_UNIX_SIDE();
    ASSERT_TRUE(ForceDirectoriesQuiet(t.Archive("elsewhere")));
    WriteTestFile(t.Archive("elsewhere\\u.log"), kEarlierLog);
    const TUnixShellRun link = RunUnixShell("ln -s elsewhere Logs2", t.Folder());
    ASSERT_EQ(link.Status, 0) << link.Output;
    kept = {t.Archive("Logs2\\u.log")};
}

void SomebodysText(Unattended& t, std::vector<std::string>& kept) {
    kept = {t.Archive("заметки.txt")};
    WriteTestFile(kept.front(), "Список дел: обновить Velmora\r\n");
}

void TheInstalledProgram(Unattended& t, std::vector<std::string>& kept) {
    kept = {t.MapFile("velmoramap.exe")};
}

TEST_P(RefusedLog, KeepsEveryByteAndInstallsNothing) {
    const TRefusedLogCase& c = GetParam();
    PrepareUpdate();
    std::vector<std::string> kept;
    ASSERT_NO_FATAL_FAILURE(c.Prepare(*this, kept));
    if (IsSkipped()) return;
    ASSERT_FALSE(kept.empty());
    std::vector<std::string> before;
    for (const std::string& name : kept) before.push_back(ReadFileText(name));
    const std::string log = kept.front();
    ASSERT_NO_FATAL_FAILURE(
        Launch(std::string(c.Silent ? "/S " : "") + "\"/LOG=" + log + "\" /D=" + InstallFolder()));
    ASSERT_NO_FATAL_FAILURE(ExpectErrorBoxOrNothing(c.Silent, texts::LogRefused(log), 1622, "refused_log_box.bmp"));
    for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(ReadFileText(kept[i]), before[i]) << kept[i];
    if (kept.size() > 1) {
        EXPECT_EQ(LinkCount(log), kept.size()) << "the names of the file changed";
    }
    ExpectNothingWritten();
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedLog,
                         ::testing::Values(TRefusedLogCase{"SecondNameOfAnEarlierLog", SecondNameOfAnEarlierLog, true},
                                           TRefusedLogCase{"SecondNameOfAnEarlierLogInTheWizard",
                                                           SecondNameOfAnEarlierLog, false},
                                           TRefusedLogCase{"SomebodysText", SomebodysText, true},
                                           TRefusedLogCase{"SomebodysTextInTheWizard", SomebodysText, false},
                                           TRefusedLogCase{"TheInstalledProgram", TheInstalledProgram, true},
                                           TRefusedLogCase{"AnEarlierLogBehindALinkedFolder",
                                                           AnEarlierLogBehindALinkedFolder, true}),
                         [](const ::testing::TestParamInfo<TRefusedLogCase>& info) { return info.param.Name; });

// A device is no file to keep a log in (in the extended form every path takes, it would become a
// file of that name): status 1622, nothing made, nothing installed.
struct TDeviceLogCase {
    const char* Name;
    std::string (*Log)(const Unattended&);
    bool Silent;
};

class DeviceAsLog : public Unattended, public ::testing::WithParamInterface<TDeviceLogCase> {};

bool AnythingNamed(const std::string& path) {
    return GetFileAttributesW(Widen("\\\\?\\" + path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST_P(DeviceAsLog, IsRefusedAndNothingIsMade) {
    const TDeviceLogCase& c = GetParam();
    PrepareUpdate();
    const std::string log = c.Log(*this);
    ASSERT_NO_FATAL_FAILURE(
        Launch(std::string(c.Silent ? "/S " : "") + "\"/LOG=" + log + "\" /D=" + InstallFolder()));
    ASSERT_NO_FATAL_FAILURE(ExpectErrorBoxOrNothing(c.Silent, texts::LogRefused(log), 1622, "device_log_box.bmp"));
    const std::string name = SplitFilePath(log).Name;
    EXPECT_FALSE(AnythingNamed(Folder() + "\\" + name)) << "a file named " << name << " was made";
    ExpectNothingWritten();
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeviceAsLog,
    ::testing::Values(TDeviceLogCase{"Nul", [](const Unattended&) { return std::string("NUL"); }, true},
                      TDeviceLogCase{"ConInTheWizard", [](const Unattended&) { return std::string("con"); }, false},
                      TDeviceLogCase{"Com1WithAnExtension", [](const Unattended& t) { return t.Folder() + "\\COM1.log"; }, true},
                      TDeviceLogCase{"Lpt9", [](const Unattended& t) { return t.Folder() + "\\lpt9"; }, true},
                      TDeviceLogCase{"PrnWithBlanksBeforeTheExtension",
                                     [](const Unattended& t) { return t.Folder() + "\\prn  .txt"; }, true},
                      TDeviceLogCase{"AuxInTheDeviceNamespace", [](const Unattended&) { return std::string("\\\\.\\AUX"); }, true}),
    [](const ::testing::TestParamInfo<TDeviceLogCase>& info) { return info.param.Name; });

// The console's lines with the blanks of each line (a tab is blanks there) run together, and the
// empty lines at either end dropped: what a person reads in cmd.
std::string AsReadOnAConsole(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t at = 0; at <= text.size(); ++at) {
        const char c = at < text.size() ? text[at] : '\n';
        if (c == '\r') continue;
        if (c == '\n') {
            while (!line.empty() && line.back() == ' ') line.pop_back();
            lines.push_back(line);
            line.clear();
        } else if (c == ' ' || c == '\t') {
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else {
            line += c;
        }
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::string joined;
    for (const std::string& kept : lines)
        if (!joined.empty() || !kept.empty()) joined += kept + "\n";
    return joined;
}

// Typed in cmd or PowerShell: what /? and a refusal say is printed on that console too, with /S
// (no window) as without.
struct TConsoleCase {
    const char* Name;
    std::string (*Arguments)(const Unattended&);
    DWORD Status;
    std::string (*Printed)(const Unattended&);
};

class PrintedOnTheConsole : public Unattended, public ::testing::WithParamInterface<TConsoleCase> {};

TEST_P(PrintedOnTheConsole, IsWhatTheBoxWouldSay) {
    const TConsoleCase& c = GetParam();
    PrepareUpdate();
    UseConsole();
    ASSERT_NO_FATAL_FAILURE(Launch(c.Arguments(*this)));
    ASSERT_TRUE(EndsWithStatus(c.Status, 30000));
    const std::string printed = ConsoleText();
    ASSERT_FALSE(printed.starts_with("console_parent:")) << printed;
    EXPECT_EQ(AsReadOnAConsole(printed), AsReadOnAConsole(c.Printed(*this))) << printed;
    ExpectNothingWritten();
}

INSTANTIATE_TEST_SUITE_P(
    Table, PrintedOnTheConsole,
    ::testing::Values(
        TConsoleCase{"Help", [](const Unattended&) { return std::string("/S /?"); }, 0,
                     [](const Unattended&) { return Usage(); }},
        TConsoleCase{"UnknownSwitch", [](const Unattended& t) { return "/S /quiet " + t.LogSwitch(); }, 87,
                     [](const Unattended&) { return texts::UnknownArgument("/quiet") + "\n\n" + Usage(); }},
        TConsoleCase{"FolderSwitchNotLast",
                     [](const Unattended& t) { return "/S /D=" + t.InstallFolder() + " " + t.LogSwitch(); }, 87,
                     [](const Unattended& t) { return texts::FolderSwitchNotLast("/LOG=" + t.LogFile()) + "\n\n" + Usage(); }},
        TConsoleCase{"DeviceAsLog", [](const Unattended&) { return std::string("/S /LOG=NUL"); }, 1622,
                     [](const Unattended&) { return texts::LogRefused("NUL"); }}),
    [](const ::testing::TestParamInfo<TConsoleCase>& info) { return info.param.Name; });

// The wizard writes the same log: each question with the user's answer, each entry, the outcome.
TEST_F(Unattended, WizardLogsQuestionsAnswersAndEntries) {
    WriteArchive("UpdatesMap.dt", SoundArchive({{"%InstallDir%\\a.txt", "new a"},
                                                {"%InstallDir%\\locked.txt", "new locked"}}));
    WriteArchive("UpdatesWork.dt", SoundArchive(kWork));
    const std::string install = InstallFolder() + "\\Новая";
    ForceDirectories(install + "\\VelmoraMap");
    WriteTestFile(install + "\\VelmoraMap\\locked.txt", "old locked");
    driver::HeldFile holder(install + "\\VelmoraMap\\locked.txt", driver::HeldFile::TSharing::None);
    ASSERT_TRUE(holder.Holding());

    ASSERT_NO_FATAL_FAILURE(Start(LogSwitch()));
    ASSERT_NO_FATAL_FAILURE(StartRun(install));
    const HWND notFound = WaitForDialog(kConfirmTitle);
    ASSERT_NE(notFound, nullptr) << "no question about the folder";
    ClickDialogButton(notFound, "&Да");
    ASSERT_TRUE(driver::WaitForWindowGone(notFound, kWaitMs));
    const HWND locked = WaitForDialog(kConfirmTitle);
    ASSERT_NE(locked, nullptr) << "no question about the locked file";
    ClickDialogButton(locked, "&Игнор");
    ASSERT_TRUE(WaitForPage(Finish, 30000));
    ASSERT_TRUE(WaitForFocusText("Закрыть"));
    driver::Click(VisibleControl("Закрыть"));
    EXPECT_TRUE(EndsWithStatus(4));

    const std::string map = install + "\\VelmoraMap\\";
    const std::vector<std::string> expected = LogStart(LogSwitch()) + std::vector<std::string>{
                              "Папка установки: \"" + install + "\".",
                              "Вопрос: Не обнаружена программа в указанной папке. Продолжить?",
                              "Ответ: Да.",
                              "Архив проверен: \"" + Archive("UpdatesMap.dt") + "\".",
                              "Архив проверен: \"" + Archive("UpdatesWork.dt") + "\".",
                              "Вопрос: Ошибка записи файла: \"" + map + "locked.txt\".",
                              "Ответ: Игнор.",
                              "Создан: \"" + map + "a.txt\".",
                              "Пропущен: \"" + map + "locked.txt\".",
                              "Создан: \"" + install + "\\VelmoraWork\\work.txt\".",
                              "Итог: не завершено: пропущен файл (код завершения 4).",
                          };
    EXPECT_EQ(LogLines(), expected);
}

// The installed program still running holds the last file of the first archive (a data file
// without sharing, its exe, a DLL it loaded): the unattended run tries it again as at a turn, then
// stops before its first write, with every file as it was.
class UnattendedWithAFileInUse : public Unattended, public ::testing::WithParamInterface<driver::THolderCase> {};

TEST_P(UnattendedWithAFileInUse, StopsTheRunBeforeItsFirstWrite) {
    PrepareUpdate();
    const std::string held = MapFile(GetParam().File);
    TEntries map = kMap;
    map.push_back({"%InstallDir%\\" + std::string(GetParam().File), "new held"});
    WriteArchive("UpdatesMap.dt", SoundArchive(map));
    WriteTestFile(held, "old held");
    driver::HeldFile holder(held, GetParam().Sharing);
    ASSERT_TRUE(holder.Holding());
    // An image can be read while it is mapped; it is a copy of a helper program.
    const std::string old = GetParam().Sharing == driver::HeldFile::TSharing::Image ? ReadFileText(held) : "old held";
    ShortenRetryWait(10);
    const std::string arguments = "/S " + LogSwitch() + " /D=" + InstallFolder();
    ASSERT_NO_FATAL_FAILURE(Launch(arguments));
    ASSERT_NO_FATAL_FAILURE(ExpectEndsWithoutAWindow(1));
    holder.Release();

    ExpectNothingWritten();
    EXPECT_TRUE(ReadFileText(held) == old);
    const std::string message = "Ошибка записи файла: \"" + held + "\".";
    std::vector<std::string> expected = LogStart(arguments) + std::vector<std::string>{
                                            "Папка установки: \"" + InstallFolder() + "\".",
                                            "Архив проверен: \"" + Archive("UpdatesMap.dt") + "\".",
                                            "Архив проверен: \"" + Archive("UpdatesWork.dt") + "\".",
                                            "Вопрос: " + message};
    expected.insert(expected.end(), 30, "Ответ без участия пользователя: Повтор.");
    expected.insert(expected.end(), {"Ответ без участия пользователя: Отказ.",
                                     "Не записан: \"" + held + "\".", "Ошибка: " + message,
                                     "Итог: ошибка, обновление не завершено (код завершения 1)."});
    EXPECT_EQ(LogLines(), expected);
}

INSTANTIATE_TEST_SUITE_P(Holders, UnattendedWithAFileInUse, ::testing::ValuesIn(driver::kInUseHolders),
                         [](const auto& info) { return std::string(info.param.Name); });

// An exe of the installation still running that already holds the update's bytes needs no
// question: the unattended run installs the rest and ends with status 0.
TEST_F(Unattended, ARunningProgramThatAlreadyHoldsTheUpdateEndsComplete) {
    PrepareUpdate();
    const std::string program = MapFile("velmoramap.exe");
    driver::HeldFile holder(program, driver::HeldFile::TSharing::Image);
    ASSERT_TRUE(holder.Holding());
    TEntries map = kMap;
    map.push_back({"%InstallDir%\\velmoramap.exe", ReadFileText(program)});
    WriteArchive("UpdatesMap.dt", SoundArchive(map));
    const std::string arguments = "/S " + LogSwitch() + " /D=" + InstallFolder();
    ASSERT_NO_FATAL_FAILURE(Launch(arguments));
    ASSERT_NO_FATAL_FAILURE(ExpectEndsWithoutAWindow(0));
    holder.Release();

    EXPECT_EQ(ReadFileText(MapFile("map.txt")), "new map");
    EXPECT_EQ(ReadFileText(WorkFile("work.txt")), "new work");
    const std::vector<std::string> lines = LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Без изменений (уже содержит обновление): \"" + program + "\"."),
              lines.end());
}

// Aborted while a later target is held (held only once the run is under way, so that its question
// comes at its turn): the question about that target is closed by the program, which is ending,
// and the log gives the answer as the program's, not the user's.
TEST_F(Unattended, WizardLogsAQuestionClosedAfterTheAbortAsTheProgramsAnswer) {
    MarkInstalled(InstallFolder());
    WriteTestFile(MapFile("held.txt"), "old held");
    WriteArchive("UpdatesMap.dt", SoundArchive({{"%InstallDir%\\a.txt", "new a"},
                                                {"%InstallDir%\\held.txt", "new held"},
                                                {"%InstallDir%\\c.txt", "new c"}}));
    WriteArchive("UpdatesWork.dt", SoundArchive(kWork));

    HoldEntries();
    ASSERT_NO_FATAL_FAILURE(Start(LogSwitch()));
    ASSERT_NO_FATAL_FAILURE(StartRun(InstallFolder()));
    ASSERT_TRUE(WaitForPage(Progress));
    // Held once the check before the first write is behind the run: the workers, which commit the
    // entries after the first ahead of their turns, find it held, and its turn asks.
    ASSERT_TRUE(WatchUntil([&] { return LogHolds("Архив проверен: \"" + Archive("UpdatesWork.dt") + "\"."); }));
    driver::HeldFile holder(MapFile("held.txt"), driver::HeldFile::TSharing::None);
    ASSERT_TRUE(holder.Holding());
    LetEntriesGo(1);
    ASSERT_TRUE(WatchUntil([&] { return LogHolds("Создан: \"" + MapFile("a.txt") + "\"."); }));
    ASSERT_TRUE(WaitForFocusText("Прервать"));
    driver::Click(VisibleControl("Прервать"));
    const HWND question = WaitForDialog(kConfirmTitle);
    ASSERT_NE(question, nullptr) << "no abort question";
    ClickDialogButton(question, "OK");
    LetEntriesGo();
    EXPECT_TRUE(EndsWithStatus(3, 60000));  // aborted
    holder.Release();

    EXPECT_EQ(ReadFileText(MapFile("held.txt")), "old held");
    const std::vector<std::string> expected = LogStart(LogSwitch()) + std::vector<std::string>{
                              "Папка установки: \"" + InstallFolder() + "\".",
                              "Архив проверен: \"" + Archive("UpdatesMap.dt") + "\".",
                              "Архив проверен: \"" + Archive("UpdatesWork.dt") + "\".",
                              "Создан: \"" + MapFile("a.txt") + "\".",
                              "Вопрос: " + std::string(texts::kAbortQuestion),
                              "Ответ: OK.",
                              "Вопрос: Ошибка записи файла: \"" + MapFile("held.txt") + "\".",
                              "Ответ без участия пользователя: Отмена.",
                              "Пропущен: \"" + MapFile("held.txt") + "\".",
                              "Создан: \"" + MapFile("c.txt") + "\".",
                              "Итог: установка прервана пользователем (код завершения 3).",
                          };
    EXPECT_EQ(LogLines(), expected);
}

}  // namespace
}  // namespace e2e
