// The standard Unix tools a vendor seals an update with (sha256sum, openssl), and ln, which gives a
// file a second name where Windows' own tools would need rights a test does not assume, run from a
// Windows test under Wine, which starts Unix programs by their Unix path.
#pragma once

#include <gtest/gtest.h>

#include <string>

struct TUnixShellRun {
    int Status = -1;     // -1 when the shell could not be started or did not finish in time
    std::string Output;  // its output and error output together
};

// Runs `script` with /bin/sh in the Unix folder of `windowsFolder`. Wine does not report when a
// Unix program ends, so the script writes its status to a marker file, which is waited for. The
// script must not hold a double quote.
TUnixShellRun RunUnixShell(const std::string& script, const std::string& windowsFolder);

// Empty where the Unix side is there (under Wine); else why a test that needs it is skipped (on
// Windows, or under Wine with INSTALLER_TESTS_HIDE_UNIX_SIDE=1).
std::string WhyNoUnixSide();

#define SKIP_WITHOUT_UNIX_SIDE()                                 \
    do {                                                         \
        const std::string whyNot = WhyNoUnixSide();              \
        if (!whyNot.empty()) GTEST_SKIP() << whyNot;             \
    } while (false)
