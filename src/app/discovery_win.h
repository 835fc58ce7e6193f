// Install-location discovery: where the running setup.exe lies and which installation folder to
// propose. DiscoverInstallation only reads (files on drive C, the 32-bit view of HKLM's uninstall
// entries) and shows nothing; the form applies its result and shows the error box itself
// (TFormMain::FormCreate):
//
//     const TDiscovery found = DiscoverInstallation();
//     SourceDir = found.SourceDir;
//     SetControlText(EInstallPath, found.InstallPath);
//     if (!found.Error.empty()) ShowDiscoveryError(found.Error);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TDiscovery {
    // The executable's folder without trailing backslash (C:\setup.exe gives C:).
    std::string SourceDir;
    // The executable's path when it carries the update itself, else empty.
    std::string BundlePath;
    std::vector<std::uint8_t> BundleDescriptor;  // then: the descriptor the program was loaded with
    // The text for EInstallPath. Possibly empty: an uninstall entry without "InstallLocation"
    // empties it on purpose. When Error is set it holds the proposal of the default and the probes.
    std::string InstallPath;
    // Empty, or the message of an "InstallLocation" that is not a string (or changed while read),
    // to be shown with ShowDiscoveryError as it is.
    std::string Error;
    // Every folder where the program was found (the default folder, then the probes in their
    // order), and whether an uninstall entry named the proposal instead. A folder under drive C's
    // root can be made by any user: where the program stands in two folders and no entry says
    // which is the installation, an unattended run installs into none (FolderToGuess).
    std::vector<std::string> ProgramFolders;
    bool NamedByUninstallEntry = false;
};

// The proposal an unattended run may take without /D=, or nothing when the program was found in
// more than one folder and no uninstall entry named one: only a person can tell which is the
// installation.
std::optional<std::string> FolderToGuess(const TDiscovery& found);

// Runs the whole discovery. Raises EWinError only when the system cannot name the executable's
// path; every other failure is either silent or reported in Error.
TDiscovery DiscoverInstallation();

// The folder of a module path: everything before its last backslash, without trailing
// backslashes (\\server\share\setup.exe gives \\server\share).
std::string ModuleFolder(std::string_view modulePath);

// The discovery error box: owned by the application (no owner window, task-modal), caption
// "Установка обновлений", stop icon, one OK button, the text shown exactly as given (no full stop
// is added, unlike the application error box). Returns when the user closes it.
void ShowDiscoveryError(const std::string& message);
