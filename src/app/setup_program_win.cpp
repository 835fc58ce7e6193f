#include "app/setup_program_win.h"

#include <windows.h>

#include <commctrl.h>

#include <exception>
#include <memory>

#include "app/com_apartment_win.h"
#include "app/command_line.h"
#include "app/discovery_win.h"
#include "app/form_main_win.h"
#include "app/parent_console_win.h"
#include "app/setup_log_win.h"
#include "app/unattended_run_win.h"
#include "app/update_own_files_win.h"
#include "app/usage_text.h"
#include "engine/bundle_slot_win.h"
#include "engine/run_context.h"
#include "engine/run_update_win.h"
#include "global/application_win.h"
#include "global/dialogs_win.h"
#include "global/long_path_win.h"
#include "global/module_path_win.h"
#include "global/message_box_win.h"
#include "global/path_text.h"
#include "global/ui_texts.h"
#include "global/wide_win.h"
#include "global/windows_names.h"

namespace {

// The box of /? (`problem` empty), or of a command line not understood, with a first line that
// names the argument; printed on the console the program was started from too. The box only
// without /S.
void ShowUsage(const std::string& problem, bool silent) {
    const std::string usage = UsageText(ProgramUpdateIdentity());
    const std::string text = problem.empty() ? usage : problem + "\n\n" + usage;
    PrintOnParentConsole(text);
    if (silent) return;
    ShowMessageBox(nullptr, Widen(text), Widen(texts::kAppTitle),
                   (problem.empty() ? MB_ICONINFORMATION : MB_ICONERROR) | MB_OK | MB_SETFOREGROUND);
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

// The log that /LOG= names, opened before the rest of the command line is judged, so that its
// refusal is logged too; or, in Refusal, why that path may not or cannot be the log.
struct TNamedLog {
    std::unique_ptr<TSetupLog> Log;
    std::string Refusal;
};

// Every reason a log path is refused is judged here, before anything is opened for writing but
// the log's folder.
TNamedLog OpenNamedLog(const std::string& path, const std::optional<std::string>& namedFolder) {
    // A device (NUL, CON, COM1, "nul.txt") is no file to keep a log in; in the extended form every
    // path takes, it would become a file of that name in the folder.
    if (IsDeviceName(SplitFilePath(ResolvedPath(path)).Name)) return {nullptr, texts::LogRefused(path)};
    // A log over the archive it describes, over the seal, or over a file the update writes, would
    // cost the update itself.
    if (IsUpdateOwnFile(path, ModuleFileName()) || NamesAnUpdateTarget(path, namedFolder))
        return {nullptr, texts::LogIsUpdateFile(path)};
    TSetupLog::TOpening opening = TSetupLog::Open(path);
    // A file the log may not replace is refused as the update's own files are, every byte of it kept.
    if (opening.Refused) return {nullptr, texts::LogRefused(path)};
    if (!opening.Log) return {nullptr, texts::LogOpenError(path)};
    return {std::move(opening.Log), {}};
}

// A log path that may not or cannot be used ends the program before anything is done, with the
// box (not under /S) and the console saying why.
TExitStatus RefuseLog(const std::string& message, bool silent) {
    PrintOnParentConsole(message);
    if (!silent) ShowError("", message);
    return esLogUnusable;
}

// A command line not understood: said in the log, when it is open, on the console and in the box.
TExitStatus RefuseCommandLine(const TCommandLine& options, TSetupLog* log) {
    const std::string problem = options.AfterFolder ? texts::FolderSwitchNotLast(*options.AfterFolder)
                                                    : texts::UnknownArgument(*options.NotUnderstood);
    if (log) log->CommandLineRefused(problem);
    ShowUsage(problem, options.Silent);
    if (log) log->Outcome(esBadCommandLine);
    return esBadCommandLine;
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

}  // namespace

TExitStatus RunSetup(const std::string& commandLine) {
    Application.SetTitle(std::string(texts::kAppTitle));
    const TCommandLine options = ParseCommandLine(commandLine);
    if (options.Help && !options.NotUnderstood) {
        ShowUsage({}, options.Silent);
        return esComplete;
    }
    std::unique_ptr<TSetupLog> log;
    if (options.LogFile) {
        TNamedLog named = OpenNamedLog(*options.LogFile, options.InstallFolder);
        if (!named.Log) return RefuseLog(named.Refusal, options.Silent);
        log = std::move(named.Log);
        log->Start(commandLine);
        if (const std::string identity = IdentityLine(ProgramUpdateIdentity()); !identity.empty()) log->Identity(identity);
    }
    if (options.NotUnderstood) return RefuseCommandLine(options, log.get());
    const TExitStatus status = options.Silent ? RunUnattendedGuarded(options.InstallFolder, log.get())
                                              : RunWizard(options.InstallFolder, log.get());
    if (log) log->Outcome(status);
    return status;
}
