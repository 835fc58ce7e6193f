// The wizard during a run: the label and the gauge are current after every entry, messages are
// handled after every entry, and the progress page is painted at most once per frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>

#include "app/form_main_win.h"
#include "app/form_run_host_win.h"
#include "global/application_win.h"
#include "support/window_driver.h"

namespace {

bool WaitsForPaint(HWND window) { return GetUpdateRect(window, nullptr, FALSE) != FALSE; }

class RunHost : public ::testing::Test {
protected:
    void SetUp() override {
        form_ = std::make_unique<TFormMain>();
        form_->Show();
        form_->ShowPage(2);
        form_->ProgressBar.SetMaximum(1000);
        form_->ProgressBar.Show();
        Application.ProcessMessages();
    }
    void TearDown() override {
        form_.reset();
        Application.ProcessMessages();
        Application.ForgetQuitForTests();
    }

    std::unique_ptr<TFormMain> form_;
    std::uint64_t now_ = 5000;
    TFormRunHost::TClock clock_ = [this] { return now_; };
};

TEST_F(RunHost, BetweenFramesTextsAreCurrentMessagesAreHandledAndPaintingWaits) {
    TFormRunHost host(*form_, clock_);
    host.ProcessMessages();  // the first processing paints
    EXPECT_FALSE(WaitsForPaint(form_->LabelFileName));

    now_ += 1;
    host.SetFileNameCaption("Файл: a.bin...");
    host.SetGaugePosition(500);
    EXPECT_EQ(driver::WindowText(form_->LabelFileName), "Файл: a.bin...");
    EXPECT_EQ(driver::WindowText(form_->ProgressBar.Handle), "50%");

    // A message sent by another program (as WM_NULL from a responsiveness probe) and one posted
    // (a close request) are both handled before the next frame.
    std::thread sender([&] { SendMessageW(form_->Handle, WM_NULL, 0, 0); });
    PostMessageW(form_->Handle, WM_CLOSE, 0, 0);
    for (int i = 0; i < 200 && !Application.Terminated(); ++i) {
        host.ProcessMessages();
        Sleep(5);
    }
    sender.join();
    EXPECT_TRUE(Application.Terminated());
    EXPECT_TRUE(WaitsForPaint(form_->LabelFileName));
    EXPECT_TRUE(WaitsForPaint(form_->ProgressBar.Handle));

    now_ += TFormRunHost::kFrameMs;
    host.ProcessMessages();
    EXPECT_FALSE(WaitsForPaint(form_->LabelFileName));
    EXPECT_FALSE(WaitsForPaint(form_->ProgressBar.Handle));
}

TEST_F(RunHost, TheEndOfTheRunPaintsWhatWaitsAndDrawsAtOnceAgain) {
    {
        TFormRunHost host(*form_, clock_);
        host.ProcessMessages();
        host.SetFileNameCaption("Файл: last.bin...");
        host.SetGaugePosition(1000);
        host.ProcessMessages();
        EXPECT_TRUE(WaitsForPaint(form_->LabelFileName));
        EXPECT_TRUE(WaitsForPaint(form_->ProgressBar.Handle));
    }
    EXPECT_FALSE(WaitsForPaint(form_->LabelFileName));
    EXPECT_FALSE(WaitsForPaint(form_->ProgressBar.Handle));
    EXPECT_EQ(driver::WindowText(form_->LabelFileName), "Файл: last.bin...");

    form_->ProgressBar.SetPosition(100);
    form_->SetControlText(form_->LabelFileName, "Файл: after.bin...");
    EXPECT_FALSE(WaitsForPaint(form_->ProgressBar.Handle));
    EXPECT_EQ(driver::WindowText(form_->LabelFileName), "Файл: after.bin...");
}

}  // namespace
