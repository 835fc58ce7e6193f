// Starting the one run of this start of the program, and cancelling or closing.
#include <exception>

#include "app/form_main_win.h"
#include "app/form_run_host_win.h"
#include "app/installed_program.h"
#include "app/setup_log_win.h"
#include "engine/run_update_win.h"
#include "global/application_win.h"
#include "global/dialogs_win.h"
#include "global/folders_win.h"
#include "global/path_text.h"
#include "global/ui_texts.h"

void TFormMain::BNextSettClick() {
    TRunContext run;
    run.SourceDir = SourceDir;
    run.BundlePath = BundlePath;
    run.BundleDescriptor = BundleDescriptor;
    run.InstallDir = StripTrailingBackslashes(ControlText(EInstallPath));
    run.Log = Log;
    if (Log) Log->InstallFolder(run.InstallDir);
    // The plain test: a drive without a disk may show the system's own box here.
    if (!FileExistsPlain(run.InstallDir + std::string(kInstalledProgramFile)) &&
        Ask(std::string(texts::kProgramNotFound), mbYes | mbCancel) == mrCancel)
        return;
    ForceDirectories(run.InstallDir);
    if (!DirExistsQuiet(run.InstallDir)) {
        if (Log) Log->Error(std::string(texts::kInstallFolderError));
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
    // An error escaping the run leaves this outcome.
    Outcome = TRunOutcome::Failed;
    // The labels are set while the finish page is still hidden: the page never appears, not even
    // to a screen reader, with the label of another outcome.
    const auto finish = [this] {
        Installing = false;
        const bool complete = Outcome == TRunOutcome::Complete;
        SetLabelVisible(LabelFinishOk, complete);
        SetLabelVisible(LabelFinishBad, !complete);
        ShowPage(3);
    };
    TFormRunHost host(*this);
    try {
        Outcome = RunUpdate(run, host);
    } catch (const std::exception& error) {
        if (Log) Log->Error(error.what());
        finish();
        throw;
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
    // Inside the engine's processing of pending messages: the window's thread takes no further
    // entry's turn while this asks (its workers may still commit entries already handed to them
    // ahead of their turns), and Paused also holds the run at the end of an archive.
    Paused = true;
    Application.ProcessMessages();
    if (Ask(std::string(texts::kAbortQuestion), mbOK | mbCancel) != mrOk) {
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

int TFormMain::Ask(const std::string& text, unsigned buttons) {
    if (Log) Log->Question(text);
    const int answer = AskUser(text, buttons);
    // Once the program is ending, the question was closed (or never shown) by the program: the
    // answer is its own, not the user's.
    if (Log) {
        if (Application.Terminated()) {
            Log->UnattendedAnswer(answer);
        } else {
            Log->Answer(answer);
        }
    }
    return answer;
}
