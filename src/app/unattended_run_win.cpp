/*
 * Settles on one installation folder without asking anybody, then hands it to the engine with a
 * host that answers for the user. A folder named by the caller goes before the one discovery
 * suggests. Each check that fails returns esFailed before RunUpdate is called.
 */
#include "app/unattended_run_win.h"

#include "app/discovery_win.h"
#include "app/installed_program.h"
#include "app/setup_log_win.h"
#include "app/unattended_host_win.h"
#include "engine/run_update_win.h"
#include "global/dialog_buttons.h"
#include "global/folders_win.h"
#include "global/path_text.h"
#include "global/ui_texts.h"

TExitStatus RunUnattended(const std::optional<std::string>& namedFolder, TSetupLog* log) {
    const TDiscovery found = DiscoverInstallation();
    // The wizard shows this in a box and goes on with the probes' proposal.
    if (!found.Error.empty() && log) log->Error(found.Error);

    const std::optional<std::string> proposal = namedFolder ? namedFolder : FolderToGuess(found);
    if (!proposal) {
        if (log) log->Error(texts::ProgramFoundInSeveralFolders(found.ProgramFolders));
        return esFailed;
    }

    TRunContext run;
    run.SourceDir = found.SourceDir;
    run.BundlePath = found.BundlePath;
    run.BundleDescriptor = found.BundleDescriptor;
    run.InstallDir = FolderAsNamed(*proposal);
    run.Log = log;
    if (log) log->InstallFolder(run.InstallDir);
    // A missing folder ends the run here, even a named one; it is not created.
    if (!DirExistsQuiet(run.InstallDir)) {
        if (log) log->Error(std::string(texts::kInstallFolderError));
        return esFailed;
    }
    if (!FileExistsQuiet(run.InstallDir + std::string(kInstalledProgramFile))) {
        // Naming the folder counts as consent to go on without the program file there; a guessed
        // folder gets mrCancel and stops.
        const int answer = namedFolder ? mrYes : mrCancel;
        if (log) {
            log->Question(std::string(texts::kProgramNotFound));
            log->UnattendedAnswer(answer);
        }
        if (answer == mrCancel) return esFailed;
    }
    TUnattendedHost host(run.InstallDir, log);
    return ExitStatusOf(RunUpdate(run, host));
}
