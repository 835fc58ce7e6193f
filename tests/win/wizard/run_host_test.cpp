// The wizard during a run: the label takes its text and the progress page is painted at most once
// per frame, and between frames messages are handled whenever the queue has not been looked at
// for a while.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

#include "app/form_main_win.h"
#include "app/form_run_host_win.h"
#include "common/archive_bytes.h"
#include "engine/run_context.h"
#include "engine/run_update_win.h"
#include "global/application_win.h"
#include "global/wide_win.h"
#include "support/temp_folder.h"
#include "support/test_files.h"
#include "support/window_driver.h"
#include "../dialogs/drive_dialog.h"

namespace {

bool WaitsForPaint(HWND window) { return GetUpdateRect(window, nullptr, FALSE) != FALSE; }

// Counts the paints of one control, seen in front of whatever procedure it has.
class PaintCounter {
public:
    explicit PaintCounter(HWND window) : window_(window) {
        counter_ = this;
        previous_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)));
    }
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;
    ~PaintCounter() {
        SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
        counter_ = nullptr;
    }
    int Paints = 0;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_PAINT) ++counter_->Paints;
        return CallWindowProcW(counter_->previous_, window, message, wParam, lParam);
    }
    static inline PaintCounter* counter_ = nullptr;
    HWND window_;
    WNDPROC previous_;
};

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

TEST_F(RunHost, BetweenFramesMessagesAreHandledAndTheLabelAndPaintingWait) {
    PaintCounter label(form_->LabelFileName);
    TFormRunHost host(*form_, clock_);
    host.ProcessMessages();  // the first processing is a frame
    label.Paints = 0;

    now_ += 1;
    host.SetFileNameCaption("Файл: a.bin...");
    host.SetGaugePosition(500);
    host.ProcessMessages();
    EXPECT_EQ(driver::WindowText(form_->LabelFileName), "Подготовка...");
    EXPECT_EQ(driver::WindowText(form_->ProgressBar.Handle), "50%");
    EXPECT_EQ(label.Paints, 0);

    // A message sent by another program (as WM_NULL from a responsiveness probe) and one posted
    // (a close request) wait until the queue has not been looked at for kQueueMs, and are
    // handled before the next frame; what is dispatched may open a question, so the label first
    // takes its text and it and the gauge are marked for painting.
    std::atomic<bool> answered = false;
    std::thread sender([&] {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(form_->Handle, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
        answered = true;
    });
    for (int i = 0; i < 1000 && !(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE); ++i) Sleep(5);
    PostMessageW(form_->Handle, WM_CLOSE, 0, 0);
    now_ += TFormRunHost::kQueueMs - 2;
    host.ProcessMessages();
    EXPECT_FALSE(answered);
    EXPECT_FALSE(Application.Terminated());
    EXPECT_EQ(driver::WindowText(form_->LabelFileName), "Подготовка...");

    // Two looks before the next frame: one that handles a sent message may end there and leave a
    // posted one for the next.
    now_ += 1;
    host.ProcessMessages();
    now_ += TFormRunHost::kQueueMs;
    host.ProcessMessages();
    sender.join();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(Application.Terminated());
    EXPECT_EQ(driver::WindowText(form_->LabelFileName), "Файл: a.bin...");
    EXPECT_EQ(label.Paints, 0);
    EXPECT_TRUE(WaitsForPaint(form_->LabelFileName));
    EXPECT_TRUE(WaitsForPaint(form_->ProgressBar.Handle));

    host.SetFileNameCaption("Файл: b.bin...");
    now_ += TFormRunHost::kFrameMs;
    host.ProcessMessages();
    EXPECT_EQ(driver::WindowText(form_->LabelFileName), "Файл: b.bin...");
    EXPECT_EQ(label.Paints, 1);
    EXPECT_FALSE(WaitsForPaint(form_->LabelFileName));
    EXPECT_FALSE(WaitsForPaint(form_->ProgressBar.Handle));
}

TEST_F(RunHost, TheEndOfTheRunPaintsWhatChangedAndDrawsAtOnceAgain) {
    PaintCounter label(form_->LabelFileName);
    const LONG_PTR labelProc = GetWindowLongPtrW(form_->LabelFileName, GWLP_WNDPROC);
    std::optional<TFormRunHost> host;
    host.emplace(*form_, clock_);
    host->ProcessMessages();
    label.Paints = 0;
    host->SetFileNameCaption("Файл: last.bin...");
    host->SetGaugePosition(1000);
    host->ProcessMessages();
    EXPECT_EQ(label.Paints, 0);
    host.reset();
    EXPECT_EQ(driver::WindowText(form_->LabelFileName), "Файл: last.bin...");
    EXPECT_EQ(label.Paints, 1);
    EXPECT_EQ(driver::WindowText(form_->ProgressBar.Handle), "100%");
    EXPECT_FALSE(WaitsForPaint(form_->ProgressBar.Handle));

    // Without a run the label is the plain static control again, and the gauge draws every change
    // it can show at once.
    EXPECT_EQ(GetWindowLongPtrW(form_->LabelFileName, GWLP_WNDPROC), labelProc);
    form_->ProgressBar.SetPosition(100);
    EXPECT_EQ(driver::WindowText(form_->ProgressBar.Handle), "10%");
    EXPECT_FALSE(WaitsForPaint(form_->ProgressBar.Handle));
}

// A click on "Прервать" queued right after the queue was last looked at, late in the first
// archive, is handled at its end before the second archive is begun, however little time has
// passed: the abort, confirmed then, keeps the second archive from being begun.
TEST_F(RunHost, AnAbortQueuedAfterTheLastLookStopsTheRunAtTheArchivesEnd) {
    TempFolder folder;
    const std::string install = folder / "install";
    ASSERT_TRUE(CreateDirectoryW(Widen(install).c_str(), nullptr));
    WriteTestFile(folder / "UpdatesMap.dt",
                  SoundArchive({{"%InstallDir%\\a.txt", "a"}, {"%InstallDir%\\b.txt", "b"}}).Bytes());
    WriteTestFile(folder / "UpdatesWork.dt", SoundArchive({{"%InstallDir%\\work.txt", "work"}}).Bytes());
    form_->SetControlText(form_->EInstallPath, install);
    form_->Installing = true;
    // The clock stands still: after the first look, the host never looks at the queue by itself.
    int reads = 0;
    TFormRunHost host(*form_, [&] {
        if (++reads == 2) PostMessageW(form_->BCancelProgress, BM_CLICK, 0, 0);
        return now_;
    });
    TRunContext run;
    run.SourceDir = folder.Path();

    DriveLog log;
    const TRunOutcome outcome = ShowAndDrive(
        "Подтверждение", [&] { return RunUpdate(run, host); },
        [](HWND question, DriveLog& log) {
            for (const driver::Control& control : driver::ChildControls(question))
                if (control.text == "OK") return driver::Click(control.window);
            log.Note("no OK button");
        },
        log);
    // A click still queued now would only close the window.
    form_->Installing = false;

    EXPECT_EQ(log.problems, "");
    EXPECT_EQ(outcome, TRunOutcome::Aborted);
    EXPECT_TRUE(form_->Aborted);
    EXPECT_EQ(ReadBytes(install + "\\VelmoraMap\\b.txt"), "b");
    EXPECT_FALSE(FileExists(install + "\\VelmoraWork\\work.txt")) << "the second archive was begun";
}

}  // namespace
