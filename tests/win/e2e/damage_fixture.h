// The installation a damage test starts from, and the check that a run stopped before its first
// write: the error box with its text, nothing written, then "not completed".
#pragma once

#include <string>

#include "global/ui_texts.h"
#include "setup_driver.h"
#include "support/window_driver.h"

namespace e2e {

inline const TEntries kMap = {{"%InstallDir%\\map.txt", "new map"},
                              {"%InstallDir%\\Data\\legend.txt", "new legend"},
                              {"%InstallDir%\\last.txt", "new last"}};
inline const TEntries kWork = {{"%InstallDir%\\work.txt", "new work"}, {"%InstallDir%\\Sub\\tail.txt", "new tail"}};

class Damage : public SetupTest {
protected:
    void SetUp() override {
        SetupTest::SetUp();
        if (IsSkipped()) return;
        MarkInstalled(InstallFolder());
        WriteTestFile(MapFile("map.txt"), "old map");
    }
    std::string MapFile(const std::string& name) const { return InstallFolder() + "\\VelmoraMap\\" + name; }

    // Runs to the error box, checks its text and that nothing was written meanwhile, closes it and
    // expects the finish page to say the update is not complete. `arguments`: setup.exe's command line.
    void ExpectStoppedBeforeTheFirstWrite(const std::string& message, const std::string& arguments = {}) {
        ASSERT_NO_FATAL_FAILURE(Start(arguments));
        ASSERT_NO_FATAL_FAILURE(StartRun(InstallFolder()));
        const HWND error = WaitForDialog(kErrorTitle);
        ASSERT_NE(error, nullptr) << "no error box";
        EXPECT_EQ(DialogMessage(error), message);
        EXPECT_EQ(ShownPage(), Progress);
        ExpectNothingWritten();
        driver::PressKey(VK_RETURN);
        ASSERT_TRUE(driver::WaitForWindowGone(error, kWaitMs));

        ASSERT_TRUE(WaitForPage(Finish));
        EXPECT_TRUE(Shows(std::string(texts::kFinishedBad)));
        EXPECT_FALSE(Shows(std::string(texts::kFinishedOk)));
        ExpectNothingWritten();
        ASSERT_TRUE(WaitForFocusText("Закрыть"));
        driver::Click(VisibleControl("Закрыть"));
        EXPECT_TRUE(EndsWithStatus(1));  // failed
    }
    void ExpectNothingWritten() {
        EXPECT_EQ(ReadFileText(MapFile("map.txt")), "old map");
        EXPECT_FALSE(FolderExists(MapFile("Data")));
        EXPECT_FALSE(FileExists(MapFile("last.txt")));
        EXPECT_FALSE(FolderExists(InstallFolder() + "\\VelmoraWork"));
    }
};

}  // namespace e2e
