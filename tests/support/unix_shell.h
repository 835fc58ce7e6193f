// The standard Unix tools a vendor seals an update with (sha256sum, openssl), run from a Windows
// test under Wine, which starts Unix programs by their Unix path.
#pragma once

#include <string>

struct TUnixShellRun {
    int Status = -1;     // -1 when the shell could not be started or did not finish in time
    std::string Output;  // its output and error output together
};

// Runs `script` with /bin/sh in the Unix folder of `windowsFolder`. Wine does not report when a
// Unix program ends, so the script writes its status to a marker file, which is waited for. The
// script must not hold a double quote.
TUnixShellRun RunUnixShell(const std::string& script, const std::string& windowsFolder);
