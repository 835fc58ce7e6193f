#include "app/setup_program_win.h"

#include <windows.h>

#include <commctrl.h>

#include <exception>
#include <memory>

#include "app/com_apartment_win.h"
#include "app/command_line.h"
#include "app/discovery_win.h"
#include "app/form_main_win.h"
#include "app/setup_log_win.h"
#include "app/unattended_run_win.h"
#include "app/update_own_files_win.h"
#include "app/usage_text.h"
#include "engine/run_context.h"
#include "engine/run_update_win.h"
#include "global/application_win.h"
#include "global/dialogs_win.h"
#include "global/module_path_win.h"
#include "global/message_box_win.h"
#include "global/path_text.h"
#include "global/ui_texts.h"
#include "global/wide_win.h"

namespace {

// The box of /?; for a command line not understood, with a first line that names the argument.
void ShowUsage(const std::string& problem) {
    const std::string text = problem.empty() ? UsageText() : problem + "\n\n" + UsageText();
    ShowMessageBox(nullptr, Widen(text), Widen(texts::kAppTitle),
                   (problem.empty() ? MB_ICONINFORMATION : MB_ICONERROR) | MB_OK | MB_SETFOREGROUND);
}

TExitStatus RunWizard(const std::optional<std::string>& namedFolder, TSetupLog* log) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    TComApartment com;
    std::unique_ptr<TFormMain> form;
    try {
        form = std::make_unique<TFormMain>(log);
    } catch (const std::exception& error) {
        if (log) log->Error(error.what());
        Application.ShowException(error);
        return esFailed;
    }
    if (namedFolder) form->SetControlText(form->EInstallPath, *namedFolder);
    form->Show();
    Application.Run();
    return form->Outcome ? ExitStatusOf(*form->Outcome) : esClosedBeforeStart;
}

// Under /S nothing may show a box, an error that escapes the run included.
TExitStatus RunUnattendedGuarded(const std::optional<std::string>& namedFolder, TSetupLog* log) {
    try {
        return RunUnattended(namedFolder, log);
    } catch (const std::exception& error) {
        if (log) log->Error(error.what());
    } catch (...) {
        if (log) log->Error(std::string(texts::kUnknownError));
    }
    return esFailed;
}

// A log over a file the update writes would keep that file from the run, or be written over by
// it. The targets are resolved for the folder the run begins with: the one /D= names, else the
// one discovery proposes.
bool NamesAnUpdateTarget(const std::string& log, const std::optional<std::string>& namedFolder) {
    try {
        const TDiscovery found = DiscoverInstallation();
        TRunContext run;
        run.SourceDir = found.SourceDir;
        run.BundlePath = found.BundlePath;
        run.BundleDescriptor = found.BundleDescriptor;
        return NamesUpdateTarget(log, run, FolderAsNamed(namedFolder ? *namedFolder : found.InstallPath));
    } catch (const std::exception&) {
        // What cannot be read now stops the run itself, which reports it.
        return false;
    }
}

}  // namespace

TExitStatus RunSetup(const std::string& commandLine) {
    Application.SetTitle(std::string(texts::kAppTitle));
    const TCommandLine options = ParseCommandLine(commandLine);
    if (options.NotUnderstood) {
        if (!options.Silent) ShowUsage(texts::UnknownArgument(*options.NotUnderstood));
        return esBadCommandLine;
    }
    if (options.Help) {
        if (!options.Silent) ShowUsage({});
        return esComplete;
    }
    std::unique_ptr<TSetupLog> log;
    if (options.LogFile) {
        // Before anything is opened for writing: a log over the archive it describes, over the
        // seal, or over a file the update writes, would cost the update itself.
        if (IsUpdateOwnFile(*options.LogFile, ModuleFileName()) ||
            NamesAnUpdateTarget(*options.LogFile, options.InstallFolder)) {
            if (!options.Silent) ShowError("", texts::LogIsUpdateFile(*options.LogFile));
            return esBadCommandLine;
        }
        TSetupLog::TOpening opening = TSetupLog::Open(*options.LogFile);
        // A file the log may not replace is refused as the update's own files are: a command line
        // that names the wrong file, with every byte of it kept.
        if (opening.Refused) {
            if (!options.Silent) ShowError("", texts::LogRefused(*options.LogFile));
            return esBadCommandLine;
        }
        if (!opening.Log) {
            if (!options.Silent) ShowError("", texts::LogOpenError(*options.LogFile));
            return esFailed;
        }
        log = std::move(opening.Log);
        log->Start(commandLine);
    }
    const TExitStatus status = options.Silent ? RunUnattendedGuarded(options.InstallFolder, log.get())
                                              : RunWizard(options.InstallFolder, log.get());
    if (log) log->Outcome(status);
    return status;
}
