// The gauge as a real window: what it shows is its window text, as a screen reader reads it.
#include <gtest/gtest.h>

#include "app/gauge_win.h"
#include "support/window_driver.h"

namespace {

class GaugeWindow : public ::testing::Test {
protected:
    void SetUp() override {
        parent_ = CreateWindowExW(0, L"STATIC", L"gauge test", WS_OVERLAPPEDWINDOW, 0, 0, 400, 100, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(parent_, nullptr);
        gauge_.Create(parent_, 1);
        SetWindowPos(gauge_.Handle, nullptr, 26, 24, 333, 20, SWP_NOZORDER);
    }
    void TearDown() override { DestroyWindow(parent_); }

    HWND parent_ = nullptr;
    TGauge gauge_;
};

}  // namespace

TEST_F(GaugeWindow, StartsHiddenAtZeroOfHundred) {
    EXPECT_FALSE(IsWindowVisible(gauge_.Handle));
    EXPECT_EQ(gauge_.State().Maximum, 100);
    EXPECT_EQ(gauge_.State().Position, 0);
    EXPECT_EQ(driver::StoredText(gauge_.Handle), "0%");
    ShowWindow(parent_, SW_SHOWNA);
    gauge_.Show();
    EXPECT_TRUE(IsWindowVisible(gauge_.Handle));
}

TEST_F(GaugeWindow, ShowsThePercentageRoundedHalfToEven) {
    gauge_.SetMaximum(1000);
    gauge_.SetPosition(125);
    EXPECT_EQ(driver::StoredText(gauge_.Handle), "12%");
    gauge_.SetPosition(375);
    EXPECT_EQ(driver::StoredText(gauge_.Handle), "38%");
    gauge_.SetPosition(1000);
    EXPECT_EQ(driver::StoredText(gauge_.Handle), "100%");
}

TEST_F(GaugeWindow, RefusesMaximumZeroAndPositionsOutsideItsRange) {
    gauge_.SetMaximum(0);
    EXPECT_EQ(gauge_.State().Maximum, 100);
    gauge_.SetPosition(150);
    EXPECT_EQ(gauge_.State().Position, 0);
    EXPECT_EQ(driver::StoredText(gauge_.Handle), "0%");
    gauge_.SetPosition(50);
    EXPECT_EQ(driver::StoredText(gauge_.Handle), "50%");
}

TEST_F(GaugeWindow, AChangeThatAltersNothingShownDrawsNothing) {
    ShowWindow(parent_, SW_SHOWNA);
    gauge_.Show();
    gauge_.SetMaximum(100000);
    gauge_.SetDrawAtOnce(false);
    ValidateRect(gauge_.Handle, nullptr);
    // 333 pixels for 100000: position 100 is still 0 pixels and 0%.
    gauge_.SetPosition(100);
    EXPECT_EQ(gauge_.State().Position, 100);
    EXPECT_FALSE(GetUpdateRect(gauge_.Handle, nullptr, FALSE));
    // One more pixel of bar, the same percentage: to be drawn, once it is asked for, since drawing
    // at once is off.
    gauge_.SetPosition(400);
    EXPECT_EQ(driver::StoredText(gauge_.Handle), "0%");
    EXPECT_FALSE(GetUpdateRect(gauge_.Handle, nullptr, FALSE));
    gauge_.InvalidateChanged();
    EXPECT_TRUE(GetUpdateRect(gauge_.Handle, nullptr, FALSE));
    ValidateRect(gauge_.Handle, nullptr);
    gauge_.InvalidateChanged();  // nothing changed since
    EXPECT_FALSE(GetUpdateRect(gauge_.Handle, nullptr, FALSE));
    gauge_.SetDrawAtOnce(true);
    gauge_.SetPosition(1000);
    EXPECT_EQ(driver::StoredText(gauge_.Handle), "1%");
    EXPECT_FALSE(GetUpdateRect(gauge_.Handle, nullptr, FALSE));
}

TEST_F(GaugeWindow, DrawsTheBarAcrossTheWholeWidthAtItsMaximum) {
    ShowWindow(parent_, SW_SHOWNA);
    gauge_.Show();
    gauge_.SetMaximum(1000);
    gauge_.SetPosition(1000);
    // Drawn into a bitmap of our own: the screen under Xvfb is not needed for this.
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 333, 20);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    PatBlt(memory, 0, 0, 333, 20, BLACKNESS);
    SendMessageW(gauge_.Handle, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    const COLORREF left = GetPixel(memory, 0, 2);
    const COLORREF right = GetPixel(memory, 332, 2);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    EXPECT_EQ(left, RGB(255, 255, 255));
    EXPECT_EQ(right, RGB(128, 128, 255));
}
