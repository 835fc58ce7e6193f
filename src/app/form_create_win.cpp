// The creation handler: what the window knows before it is first shown.
#include "app/discovery_win.h"
#include "app/form_main_win.h"
#include "app/setup_log_win.h"

void TFormMain::FormCreate() {
    const TDiscovery found = DiscoverInstallation();
    SourceDir = found.SourceDir;
    BundlePath = found.BundlePath;
    BundleDescriptor = found.BundleDescriptor;
    SetControlText(EInstallPath, found.InstallPath);
    // Shown before the window is: the wizard then opens normally with the probes' proposal.
    if (!found.Error.empty()) {
        if (Log) Log->Error(found.Error);
        ShowDiscoveryError(found.Error);
    }
}
