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

// The box's text control, the one that is not an icon.
HWND TextControl(HWND box) {
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t kind[16] = L"";
        GetClassNameW(child, kind, 16);
        if (lstrcmpiW(kind, L"Static") == 0 && (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON &&
            GetWindowTextLengthW(child) > 0)
            return child;
    }
    return nullptr;
}

// Whether the control is large enough for its text, as DrawText measures it in the control's font
// at the control's width; what does not fit says by how much.
std::string WhatDoesNotFit(HWND control) {
    RECT client{};
    GetClientRect(control, &client);
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), length + 1)));
    const HDC dc = GetDC(control);
    const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT needed{0, 0, client.right, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    std::string problems;
    if (needed.right > client.right)
        problems += "width " + std::to_string(needed.right) + " > " + std::to_string(client.right) + "; ";
    if (needed.bottom > client.bottom)
        problems += "height " + std::to_string(needed.bottom) + " > " + std::to_string(client.bottom) + "; ";
    return problems;
}

// A message naming a file in a deep folder: one run of 200 characters without a blank, far wider
// than any box, which wraps at blanks only.
TEST(ShowError, ALongPathWrapsAtItsBackslashesAndTheBoxShowsItWhole) {
    std::string path = "C:\\Загрузки";
    for (int i = 0; i < 14; ++i) path += "\\Обновление_" + std::to_string(i);  // 200 characters and more
    const std::string text = "Архив повреждён: \"" + path + "\\UpdatesMap.dt\".";
    DriveLog log;
    std::string read;
    std::string notFitting = "(not measured)";
    RECT boxRect{};
    ShowAndDrive(
        std::string(texts::kErrorCaption), [&] { ShowError("", text); return 0; },
        [&](HWND box, DriveLog& drive) {
            read = driver::ReadBox(box).Message;
            if (const HWND control = TextControl(box)) notFitting = WhatDoesNotFit(control);
            GetWindowRect(box, &boxRect);
            if (!driver::WaitForPainted(box)) drive.Note("not drawn");
            driver::SaveScreenshot(driver::ScreenshotFolder() + "show_error_long_path.bmp", box);
            driver::PressKey(VK_RETURN);
        },
        log);
    EXPECT_EQ(log.problems, "");
    EXPECT_EQ(notFitting, "") << "the box's text does not fit its control";
    // Whole: the breaks the box needs are the only difference, and each comes after a backslash.
    std::string joined;
    for (std::size_t at = 0; at < read.size(); ++at) {
        if (read.compare(at, 2, "\r\n") != 0) {
            joined += read[at];
            continue;
        }
        EXPECT_EQ(read[at - 1], '\\') << "a break not after a backslash: " << read.substr(0, at);
        ++at;
    }
    EXPECT_EQ(joined, text);
    EXPECT_NE(read.find("\r\n"), std::string::npos) << "not broken into lines";
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_LE(boxRect.right - boxRect.left, work.right - work.left);
}

}  // namespace
