// Starting the one run of this start of the program, and cancelling or closing.
#include "app/form_main_win.h"
#include "app/form_run_host_win.h"
#include "engine/run_update_win.h"
#include "global/application_win.h"
#include "global/dialogs_win.h"
#include "global/folders_win.h"
#include "global/globals.h"
#include "global/text.h"
#include "global/texts.h"

void TFormMain::BNextSettClick() {
    InstallDir = StripTrailingBackslashes(ControlText(EInstallPath));
    ForceDirectories(InstallDir);

    ShowPage(2);
    // The progress page is drawn before the run begins.
    Application.ProcessMessages();
    FocusControl(BCancelProgress);
    Installing = true;
    bool outcome = false;
    const auto finish = [this](bool completed) {
        Installing = false;
        ShowPage(3);
        SetLabelVisible(LabelFinishOk, completed);
        SetLabelVisible(LabelFinishBad, !completed);
    };
    TFormRunHost host(*this);
    try {
        outcome = RunUpdate(host);
    } catch (...) {
        // The finish page shows the failure label; the error itself goes on to the error box.
        finish(false);
        throw;
    }
    finish(outcome);
}

void TFormMain::BCancelClick() {
    if (!Installing) {
        Close();
        return;
    }
    // Inside the engine's processing of pending messages: the run stands still while this asks.
    Paused = true;
    Application.ProcessMessages();
    if (AskUser(std::string(texts::kAbortQuestion), mbOK | mbCancel) != mrOk) {
        Paused = false;
        Application.ProcessMessages();
        return;
    }
    // Aborted before Paused is cleared, so the engine sees the abort when its wait ends.
    Aborted = true;
    Paused = false;
    Application.ProcessMessages();
    Close();
}
