// Starting the one run of this start of the program, and cancelling or closing.
#include "app/form_main_win.h"
#include "app/form_run_host_win.h"
#include "engine/run_update_win.h"
#include "global/application_win.h"
#include "global/dialogs_win.h"
#include "global/folders_win.h"
#include "global/path_text.h"
#include "global/ui_texts.h"

namespace {

// Appended to the installation path: its presence shows that the folder holds the programs.
constexpr std::string_view kInstalledProgramFile = "\\VelmoraMap\\velmoramap.exe";

}  // namespace

void TFormMain::BNextSettClick() {
    TRunContext run;
    run.SourceDir = SourceDir;
    run.InstallDir = StripTrailingBackslashes(ControlText(EInstallPath));
    // The plain test: a drive without a disk may show the system's own box here.
    if (!FileExistsPlain(run.InstallDir + std::string(kInstalledProgramFile)) &&
        AskUser(std::string(texts::kProgramNotFound), mbYes | mbCancel) == mrCancel)
        return;
    ForceDirectories(run.InstallDir);
    if (!DirExistsQuiet(run.InstallDir)) {
        ShowError("", std::string(texts::kInstallFolderError));
        FocusControl(EInstallPath);
        return;
    }

    ShowPage(2);
    // The progress page is drawn before the run begins. A cancel still queued from the settings
    // page is handled here, with Installing false: it closes the window and the run still happens.
    Application.ProcessMessages();
    FocusControl(BCancelProgress);
    Installing = true;
    bool outcome = false;
    const auto finish = [this, &outcome] {
        Installing = false;
        ShowPage(3);
        SetLabelVisible(LabelFinishOk, outcome);
        SetLabelVisible(LabelFinishBad, !outcome);
    };
    TFormRunHost host(*this);
    try {
        outcome = RunUpdate(run, host);
    } catch (...) {
        // The finish page shows the failure label; the error itself goes on to the error box.
        finish();
        throw;
    }
    finish();
}

void TFormMain::BCancelClick() {
    if (!Installing) {
        Close();
        return;
    }
    // Inside the engine's processing of pending messages: the run stands still while this asks,
    // and Paused also holds it at the end of an archive.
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
