#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <map>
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

std::wstring ControlText(HWND control) {
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), length + 1)));
    return text;
}

// Whether the control is large enough for its text, as DrawText measures it in the control's font
// at the control's width; what does not fit says by how much.
std::string WhatDoesNotFit(HWND control) {
    RECT client{};
    GetClientRect(control, &client);
    const std::wstring text = ControlText(control);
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

// 32-bit pixels, rows from the top.
struct TPicture {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels;
    std::uint32_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x] & 0xFFFFFF; }
};

// Runs `draw` on a fresh picture of that size and returns what it drew.
template <typename Draw>
TPicture Drawn(HDC reference, int width, int height, Draw draw) {
    TPicture picture{width, height, {}};
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HDC dc = CreateCompatibleDC(reference);
    const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dc || !bitmap || !bits) ADD_FAILURE() << "no picture: " << GetLastError();
    if (dc && bitmap && bits) {
        const HGDIOBJ previous = SelectObject(dc, bitmap);
        draw(dc);
        GdiFlush();
        const auto* pixels = static_cast<const std::uint32_t*>(bits);
        picture.Pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * height);
        SelectObject(dc, previous);
    }
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
    return picture;
}

// What the control shows now, read back from its window.
TPicture Shown(HWND control) {
    RECT client{};
    GetClientRect(control, &client);
    const HDC dc = GetDC(control);
    TPicture shown = Drawn(dc, client.right, client.bottom,
                           [&](HDC picture) { BitBlt(picture, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY); });
    ReleaseDC(control, dc);
    return shown;
}

// The control's text as it draws it (its font, width, wrapping and colours on its background),
// but on a canvas `extra` pixels wider than the control and not clipped at its edge.
TPicture Unclipped(HWND control, std::uint32_t background, int extra) {
    RECT client{};
    GetClientRect(control, &client);
    const std::wstring text = ControlText(control);
    const HDC dc = GetDC(control);
    TPicture whole = Drawn(dc, client.right + extra, client.bottom, [&](HDC picture) {
        const COLORREF color = RGB(background >> 16 & 0xFF, background >> 8 & 0xFF, background & 0xFF);
        const HBRUSH brush = CreateSolidBrush(color);
        RECT all{0, 0, client.right + extra, client.bottom};
        FillRect(picture, &all, brush);
        DeleteObject(brush);
        SelectObject(picture, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
        SetTextColor(picture, GetSysColor(COLOR_WINDOWTEXT));
        SetBkMode(picture, TRANSPARENT);
        RECT rect = client;
        DrawTextW(picture, text.c_str(), static_cast<int>(text.size()), &rect,
                  DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_NOCLIP);
    });
    ReleaseDC(control, dc);
    return whole;
}

std::uint32_t MostFrequent(const TPicture& picture) {
    std::map<std::uint32_t, int> counts;
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x) ++counts[picture.At(x, y)];
    return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

// One past the rightmost column of rows [top, bottom) that is not the background.
int InkReach(const TPicture& picture, std::uint32_t background, int top, int bottom) {
    int reach = 0;
    for (int y = top; y < std::min(bottom, picture.Height); ++y)
        for (int x = picture.Width - 1; x >= reach; --x)
            if (picture.At(x, y) != background) reach = x + 1;
    return reach;
}

// The box of ./run.sh's run beside a cut-short archive, in a checkout at /work/wt-vendor: its widest
// line ends in "build", and the ink of that "d" reaches two pixels past its advance in the message
// font under Wine. Each line is read back from the box's window as it is shown and compared with
// the same line drawn whole, unclipped; the widest one is named.
TEST(ShowError, TheWidestLineOfAMessageIsShownWhole) {
    const std::string text = "Ошибка в формате архива: \"Z:\\work\\wt-vendor\\build\\demo\\damaged\\UpdatesMap.dt\".";
    DriveLog log;
    std::vector<std::string> problems;
    int widest = -1;
    ShowAndDrive(
        std::string(texts::kErrorCaption), [&] { ShowError("", text); return 0; },
        [&](HWND box, DriveLog& drive) {
            if (!driver::WaitForPainted(box)) drive.Note("not drawn");
            driver::SaveScreenshot(driver::ScreenshotFolder() + "show_error_widest_line.bmp", box);
            const HWND control = TextControl(box);
            if (!control) {
                drive.Note("no text control");
            } else {
                const TPicture shown = Shown(control);
                const std::uint32_t background = MostFrequent(shown);
                const TPicture whole = Unclipped(control, background, 64);
                TEXTMETRICW metrics{};
                const HDC dc = GetDC(control);
                SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
                GetTextMetricsW(dc, &metrics);
                ReleaseDC(control, dc);
                int widestReach = 0;
                for (int line = 0, top = 0; top < shown.Height; ++line, top += metrics.tmHeight) {
                    const int reach = InkReach(whole, background, top, top + metrics.tmHeight);
                    if (reach == 0) continue;
                    if (reach > widestReach) widestReach = reach, widest = line;
                    bool same = reach <= shown.Width;
                    for (int y = top; same && y < std::min<int>(top + metrics.tmHeight, shown.Height); ++y)
                        for (int x = 0; same && x < shown.Width; ++x) same = shown.At(x, y) == whole.At(x, y);
                    if (!same)
                        problems.push_back("line " + std::to_string(line + 1) + " reaches " + std::to_string(reach) +
                                           " px drawn whole; the box shows " +
                                           std::to_string(InkReach(shown, background, top, top + metrics.tmHeight)) +
                                           " px of it in a control " + std::to_string(shown.Width) + " px wide");
                }
            }
            driver::PressKey(VK_RETURN);
        },
        log);
    EXPECT_EQ(log.problems, "");
    EXPECT_EQ(widest, 0) << "the widest line is the first, up to \"build\"";
    EXPECT_EQ(problems, std::vector<std::string>{}) << "a line is not shown whole";
}

}  // namespace
