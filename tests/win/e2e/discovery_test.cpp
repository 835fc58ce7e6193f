// The installation folder that the wizard proposes, as the settings page shows it.
#include <gtest/gtest.h>

#include "setup_driver.h"
#include "support/registry_value_guard.h"
#include "support/window_driver.h"

namespace e2e {
namespace {

// An uninstall entry of the installed program, in the 32-bit view that the program reads.
const std::string kEntryKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VelmoraMap_is1";

class Discovery : public SetupTest {
protected:
    std::string ProposedPath() {
        GoToSettings();
        const HWND edit = FocusedEdit();
        return edit ? driver::WindowText(edit) : "(no field)";
    }
};

TEST_F(Discovery, UninstallEntryBeatsTheProbesAndTheRunUsesIt) {
    TMadeFolder probe("C:\\Velmora");
    MarkInstalled(probe.Path());
    const std::string install = InstallFolder() + "\\Корлунд";
    MarkInstalled(install);
    RegistryValueGuard location(HKEY_LOCAL_MACHINE, kEntryKey, "InstallLocation");
    location.SetText(install + "\\VelmoraMap");
    WriteArchive("UpdatesMap.dt", SoundArchive({{"%InstallDir%\\map.txt", "map"}}));

    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(ProposedPath(), install);
    driver::PressKey(VK_RETURN);  // "Начать": the folder holds the program, so no question
    ASSERT_TRUE(WaitForPage(Finish));
    EXPECT_TRUE(Shows("Обновление программы завершено."));
    EXPECT_EQ(ReadFileText(install + "\\VelmoraMap\\map.txt"), "map");
    EXPECT_FALSE(FileExists(probe.Path() + "\\VelmoraMap\\map.txt"));
    driver::PressKey(VK_RETURN);  // "Закрыть"
    EXPECT_TRUE(EndsWithStatus(0));
}

TEST_F(Discovery, NonStringInstallLocationIsReportedThenTheProbesProposalStands) {
    TMadeFolder probe("C:\\Korlund");
    MarkInstalled(probe.Path());
    RegistryValueGuard location(HKEY_LOCAL_MACHINE, kEntryKey, "InstallLocation");
    location.SetDword(1);

    const std::string log = Folder() + "\\setup.log";
    ASSERT_NO_FATAL_FAILURE(Launch("\"/LOG=" + log + "\""));
    const HWND box = WaitForDialog(kTitle, 20000);
    ASSERT_NE(box, nullptr) << "no discovery error box";
    EXPECT_EQ(DialogMessage(box), "Invalid data type for 'InstallLocation'");
    EXPECT_EQ(DialogButtons(box), std::vector<std::string>{"OK"});
    ASSERT_TRUE(driver::BringToFront(box));
    driver::PressKey(VK_RETURN);
    ASSERT_TRUE(driver::WaitForWindowGone(box, kWaitMs));

    ASSERT_NO_FATAL_FAILURE(WaitForWizard());
    EXPECT_EQ(ProposedPath(), probe.Path());
    driver::Click(VisibleControl("Отмена"));
    EXPECT_TRUE(EndsWithStatus(2));  // closed before "Начать"
    // The log has the box's message, as a run under /S would.
    EXPECT_NE(ReadFileText(log).find(" Ошибка: Invalid data type for 'InstallLocation'\r\n"), std::string::npos)
        << ReadFileText(log);
}

}  // namespace
}  // namespace e2e
