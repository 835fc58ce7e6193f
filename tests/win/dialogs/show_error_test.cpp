#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "drive_dialog.h"
#include "global/dialogs_win.h"
#include "global/ui_texts.h"
#include "support/box_reader.h"
#include "support/window_driver.h"
#include "test_window.h"

namespace {

struct BoxSeen {
    std::string text;
    std::vector<std::string> buttons;
    bool hasIcon = false;
    HWND owner = nullptr;
};

BoxSeen ShowErrorAndRead(const std::string& caption, const std::string& text, const std::string& expectedTitle,
                         DriveLog& log, const std::string& screenshot = {}) {
    BoxSeen seen;
    ShowAndDrive(
        expectedTitle, [&] { ShowError(caption, text); return 0; },
        [&](HWND box, DriveLog&) {
            const driver::TBox read = driver::ReadBox(box);
            seen.owner = read.Owner;
            seen.buttons = read.Buttons;
            seen.hasIcon = read.Icon != nullptr;
            seen.text = read.Message;
            if (!screenshot.empty()) {
                if (!driver::WaitForPainted(box)) log.Note("not drawn");
                driver::SaveScreenshot(driver::ScreenshotFolder() + screenshot, box);
            }
            driver::PressKey(VK_RETURN);
        },
        log);
    return seen;
}

TEST(ShowError, AnEmptyCaptionShowsTheErrorCaptionAndALoneCarriageReturnStartsANewLine) {
    DriveLog log;
    const BoxSeen seen = ShowErrorAndRead("", std::string(texts::kInstallFolderError),
                                          std::string(texts::kErrorCaption), log, "show_error.bmp");
    EXPECT_EQ(log.problems, "");
    EXPECT_EQ(seen.text, "Ошибка создания директории.\r\nУкажите другое имя.");
    EXPECT_EQ(seen.buttons, (std::vector<std::string>{"OK"}));
    EXPECT_TRUE(seen.hasIcon);
    EXPECT_EQ(seen.owner, nullptr);
}

TEST(ShowError, AGivenCaptionIsShownAndTheActiveWindowOwnsTheBox) {
    TestWindow program([](UINT) {}, true);
    ASSERT_EQ(GetActiveWindow(), program.Get());
    DriveLog log;
    const BoxSeen seen = ShowErrorAndRead("Сбой", "Ошибка чтения архива: \"Z:\\a.dt\".", "Сбой", log);
    EXPECT_EQ(log.problems, "");
    EXPECT_EQ(seen.text, "Ошибка чтения архива: \"Z:\\a.dt\".");
    EXPECT_EQ(seen.owner, program.Get());
    EXPECT_TRUE(IsWindowEnabled(program.Get()));
}

TEST(ShowError, AnEmptyTextShowsTheCaptionTheIconAndOk) {
    DriveLog log;
    const BoxSeen seen = ShowErrorAndRead("", "", std::string(texts::kErrorCaption), log);
    EXPECT_EQ(log.problems, "");
    EXPECT_EQ(seen.text, "");
    EXPECT_EQ(seen.buttons, (std::vector<std::string>{"OK"}));
    EXPECT_TRUE(seen.hasIcon);
}

}  // namespace
