// One file to download: Update.exe, setup.exe as built carrying the update (made by dtpack's own
// code), started as a user or a deployment script starts it. It installs what it carries through
// the wizard and under /S, reads nothing beside itself, and a broken download changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/usage_text.h"
#include "damage_fixture.h"
#include "support/box_reader.h"
#include "global/wide_win.h"
#include "support/bundle_files.h"
#include "support/temp_folder.h"
#include "support/unix_shell.h"

namespace e2e {
namespace {

const std::string kKeys = SEAL_TEST_KEYS;

class Bundled : public Damage {
protected:
    std::string Release() const { return release_.Path(); }
    void ReleaseSound() {
        WriteTestFile(release_ / "UpdatesMap.dt", SoundArchive(kMap).Bytes());
        WriteTestFile(release_ / "UpdatesWork.dt", SoundArchive(kWork).Bytes());
    }
    // Archives and a seal planted in the downloads folder beside the bundle: never read.
    void PlantBeside() {
        WriteArchive("UpdatesMap.dt", SoundArchive({{"%InstallDir%\\map.txt", "planted"}}));
        WriteArchive("UpdatesWork.dt", SoundArchive({{"%InstallDir%\\planted.txt", "planted"}}));
        WriteTestFile(Folder() + "\\SHA256SUMS", std::string(64, '0') + "  UpdatesMap.dt\n");
    }
    std::string Carried(const char* name) const { return ProgramPath() + "\\" + name; }
    void ExpectInstalled() const {
        EXPECT_EQ(ReadFileText(MapFile("map.txt")), "new map");
        EXPECT_EQ(ReadFileText(MapFile("last.txt")), "new last");
        EXPECT_EQ(ReadFileText(InstallFolder() + "\\VelmoraWork\\Sub\\tail.txt"), "new tail");
        EXPECT_FALSE(FileExists(InstallFolder() + "\\VelmoraWork\\planted.txt"));
    }
    std::string LogFile() const { return Folder() + "\\update.log"; }
    std::string Unattended() const { return "/S \"/LOG=" + LogFile() + "\""; }
    // The log's lines after their date and time, from the folder line on.
    std::vector<std::string> LogLines() const {
        std::string text = ReadFileText(LogFile());
        if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find("\r\n", at);
            const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? text.size() : end + 2;
            if (line.size() > 20 && line.find("Запуск: ") != 20) lines.push_back(line.substr(20));
        }
        return lines;
    }
    // As the vendor seals: the standard tools, in the release folder.
    void Shell(std::string script) {
        for (std::size_t at; (at = script.find("{keys}")) != std::string::npos;) script.replace(at, 6, kKeys);
        const TUnixShellRun run = RunUnixShell(script, Release());
        ASSERT_EQ(run.Status, 0) << script << "\n" << run.Output;
    }

    TempFolder release_;
};

TEST_F(Bundled, TheWizardInstallsWhatItCarriesAndNothingBesideIt) {
    ReleaseSound();
    PlantBeside();
    UseBundle(Release());
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(StartRun(InstallFolder()));
    ASSERT_TRUE(WaitForPage(Finish));
    EXPECT_TRUE(Shows(std::string(texts::kFinishedOk)));
    ExpectInstalled();
    ASSERT_TRUE(WaitForFocusText("Закрыть"));
    driver::Click(VisibleControl("Закрыть"));
    EXPECT_TRUE(EndsWithStatus(0));
}

TEST_F(Bundled, UnattendedItInstallsAndItsLogNamesTheArchivesInsideIt) {
    ReleaseSound();
    PlantBeside();
    UseBundle(Release());
    ASSERT_NO_FATAL_FAILURE(Launch(Unattended() + " /D=" + InstallFolder()));
    EXPECT_TRUE(EndsWithStatus(0, 60000));
    ExpectInstalled();
    const std::vector<std::string> lines = LogLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 3),
              (std::vector<std::string>{texts::LogArchiveSound(Carried("UpdatesMap.dt")),
                                        texts::LogArchiveSound(Carried("UpdatesWork.dt"))}));
    EXPECT_EQ(lines.back(), "Итог: обновление завершено (код завершения 0).");
}

// What the vendor called this update (dtpack bundle --update-version, --update-name).
const TUpdateIdentity kNamed{"7.3.19.4", "Velmora весна 2025"};
const std::string kNamedLine = "Обновление: \"Velmora весна 2025\", версия 7.3.19.4.";

// The box of /? names the update first, read back from the window.
TEST_F(Bundled, TheBoxOfHelpNamesTheUpdate) {
    ReleaseSound();
    UseBundle(Release(), {}, kNamed);
    ASSERT_NO_FATAL_FAILURE(Launch("/?"));
    const HWND box = WaitForDialog(kTitle);
    ASSERT_NE(box, nullptr) << "no box";
    ASSERT_TRUE(driver::WaitForBoxReady(box));
    const std::string shown = driver::ReadBox(box).Message;
    EXPECT_EQ(shown, UsageText(kNamed));
    EXPECT_TRUE(shown.starts_with(kNamedLine + "\n\nsetup.exe [/S]")) << shown;
    ASSERT_TRUE(driver::WaitForPainted(box));
    driver::SaveScreenshot(driver::ScreenshotFolder() + "usage_box_named_update.bmp", box);
    ASSERT_TRUE(driver::BringToFront(box));
    driver::PressKey(VK_RETURN);
    EXPECT_TRUE(EndsWithStatus(0));
}

// The log names the update right after the line of the start; a bundle made without a version
// names none (the other tests of this file).
TEST_F(Bundled, UnattendedItsLogNamesTheUpdateFirst) {
    ReleaseSound();
    UseBundle(Release(), {}, TUpdateIdentity{"7.3.19.4", ""});
    ASSERT_NO_FATAL_FAILURE(Launch(Unattended() + " /D=" + InstallFolder()));
    EXPECT_TRUE(EndsWithStatus(0, 60000));
    ExpectInstalled();
    const std::vector<std::string> lines = LogLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Обновление: версия 7.3.19.4.");
    EXPECT_EQ(lines[1], "Папка установки: \"" + InstallFolder() + "\".");
}

// A command line a deployment tool got wrong: the log says which update refused it and why, and the
// console it was typed in says the same as the box would.
TEST_F(Bundled, ARefusedCommandLineIsLoggedWithTheUpdatesName) {
    ReleaseSound();
    UseBundle(Release(), {}, kNamed);
    UseConsole();
    ASSERT_NO_FATAL_FAILURE(Launch("/S " + Unattended() + " /NORESTART"));
    EXPECT_TRUE(EndsWithStatus(87, 30000));
    ExpectNothingWritten();
    const std::vector<std::string> lines = LogLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], kNamedLine);
    EXPECT_EQ(lines[1], texts::LogError(texts::UnknownArgument("/S")));
    EXPECT_EQ(lines.back(), "Итог: командная строка не распознана (код завершения 87).");
    const std::string printed = ConsoleText();
    EXPECT_NE(printed.find(texts::UnknownArgument("/S")), std::string::npos) << printed;
    EXPECT_NE(printed.find(kNamedLine), std::string::npos) << printed;
}

// A download cut short: stopped before the first write, status 1, the log naming the archive.
TEST_F(Bundled, UnattendedACutShortBundleChangesNothing) {
    ReleaseSound();
    UseBundle(Release(), [](const std::string& bundle) {
        const TBundleLayout layout = BundleLayoutOf(bundle);
        CutFileTo(bundle, FindBundlePart(layout.Descriptor, "UpdatesWork.dt")->Offset + 3);
    });
    ASSERT_NO_FATAL_FAILURE(Launch(Unattended() + " /D=" + InstallFolder()));
    EXPECT_TRUE(EndsWithStatus(1, 60000));
    ExpectNothingWritten();
    const std::string message = texts::ArchiveDamaged(Carried("UpdatesWork.dt"));
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"Папка установки: \"" + InstallFolder() + "\".",
                                                    texts::LogArchiveDamaged(message), texts::LogError(message),
                                                    "Итог: ошибка, обновление не завершено (код завершения 1)."}));
}

// One byte altered in a build without a key: the error box names the archive, nothing is written.
TEST_F(Bundled, TheWizardShowsAnAlteredByteBeforeTheFirstWrite) {
    ReleaseSound();
    UseBundle(Release(), [](const std::string& bundle) {
        FlipByteAt(bundle, FindBundlePart(BundleLayoutOf(bundle).Descriptor, "UpdatesMap.dt")->Offset + 20);
    });
    ExpectStoppedBeforeTheFirstWrite(texts::ArchiveDamaged(Carried("UpdatesMap.dt")));
}

// The keyed build verifies the SHA256SUMS.sig the bundle carries.
TEST_F(Bundled, TheKeyedBuildInstallsASignedUpdateItCarries) {
    SKIP_WITHOUT_UNIX_SIDE();
    ReleaseSound();
    ASSERT_NO_FATAL_FAILURE(Shell("sha256sum UpdatesMap.dt UpdatesWork.dt > SHA256SUMS && "
                                  "openssl dgst -sha256 -sign '{keys}/vendor-private.pem' -out SHA256SUMS.sig SHA256SUMS"));
    UseKeyedBuild();
    UseBundle(Release());
    ASSERT_NO_FATAL_FAILURE(Launch(Unattended() + " /D=" + InstallFolder()));
    EXPECT_TRUE(EndsWithStatus(0, 60000));
    ExpectInstalled();
}

// A signature beside the bundle does not count: only what it carries.
TEST_F(Bundled, TheKeyedBuildRefusesAnUpdateWhoseSignatureItDoesNotCarry) {
    SKIP_WITHOUT_UNIX_SIDE();
    ReleaseSound();
    ASSERT_NO_FATAL_FAILURE(Shell("sha256sum UpdatesMap.dt UpdatesWork.dt > SHA256SUMS && "
                                  "openssl dgst -sha256 -sign '{keys}/vendor-private.pem' -out SHA256SUMS.sig SHA256SUMS"));
    ASSERT_TRUE(CopyFileW(Widen(Release() + "\\SHA256SUMS.sig").c_str(), Widen(Folder() + "\\SHA256SUMS.sig").c_str(), FALSE));
    ASSERT_TRUE(DeleteFileW(Widen(Release() + "\\SHA256SUMS.sig").c_str()));
    UseKeyedBuild();
    UseBundle(Release());
    ExpectStoppedBeforeTheFirstWrite(texts::ArchiveNotAuthentic(Carried("UpdatesMap.dt")));
}

// setup.exe alone, as a browser leaves it when it was opened from inside a zip: the box and the
// log name the folder it looked in and say that the update's files belong there.
TEST_F(Bundled, TheWizardAloneNamesTheFolderItLookedIn) {
    ASSERT_NO_FATAL_FAILURE(Start("\"/LOG=" + LogFile() + "\""));
    ASSERT_NO_FATAL_FAILURE(StartRun(InstallFolder()));
    const HWND box = WaitForDialog(kErrorTitle);
    ASSERT_NE(box, nullptr) << "no error box";
    // Two lines in the box: where it looked, and what to do.
    std::string shown = texts::UpdateFilesMissing(Folder());
    shown.replace(shown.find('\r'), 1, "\r\n");
    EXPECT_EQ(DialogMessage(box), shown);
    driver::SaveScreenshot(driver::ScreenshotFolder() + "setup_alone_box.bmp", box);
    driver::PressKey(VK_RETURN);
    ASSERT_TRUE(driver::WaitForWindowGone(box, kWaitMs));
    ASSERT_TRUE(WaitForPage(Finish));
    EXPECT_TRUE(Shows(std::string(texts::kFinishedBad)));
    ExpectNothingWritten();
    std::string logged = texts::UpdateFilesMissing(Folder());
    std::replace(logged.begin(), logged.end(), '\r', ' ');
    const std::vector<std::string> lines = LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), texts::LogError(logged)), lines.end()) << "the log does not say it";
    ASSERT_TRUE(WaitForFocusText("Закрыть"));
    driver::Click(VisibleControl("Закрыть"));
    EXPECT_TRUE(EndsWithStatus(1));
}

TEST_F(Bundled, UnattendedSetupAloneNamesTheFolderInItsLog) {
    ASSERT_NO_FATAL_FAILURE(Launch(Unattended() + " /D=" + InstallFolder()));
    EXPECT_TRUE(EndsWithStatus(1, 60000));
    // The log keeps each message on its line: the box's line break is a blank there.
    std::string message = texts::UpdateFilesMissing(Folder());
    std::replace(message.begin(), message.end(), '\r', ' ');
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"Папка установки: \"" + InstallFolder() + "\".",
                                                    texts::LogArchiveAbsent(Folder() + "\\UpdatesMap.dt"),
                                                    texts::LogArchiveAbsent(Folder() + "\\UpdatesWork.dt"),
                                                    texts::LogError(message),
                                                    "Итог: ошибка, обновление не завершено (код завершения 1)."}));
}

}  // namespace
}  // namespace e2e
