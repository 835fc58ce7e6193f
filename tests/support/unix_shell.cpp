/*
 * Runs a script on Wine's Unix side and brings back its exit status and output through files in a
 * scratch folder. An empty Unix name for a Windows path is the sign that there is no Unix side.
 * After the start the marker file is polled, and the log is read only when that wait is over.
 */
#include "support/unix_shell.h"

#include <windows.h>

#include <stdexcept>

#include "global/handles_win.h"
#include "global/wide_win.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

std::string WhyNoUnixSide() {
    if (!UnixFileName(TempFolder().Path()).empty()) return {};
    return "needs the Unix tools (sha256sum, openssl, ln), which only Wine's Unix side runs for a Windows program"
           " (none on Windows)";
}

TUnixShellRun RunUnixShell(const std::string& script, const std::string& windowsFolder) {
    // The script goes inside the double-quoted argument of sh -c, which a double quote would end
    // early.
    if (script.find('"') != std::string::npos) throw std::invalid_argument("RunUnixShell: a double quote in the script");
    TUnixShellRun run;
    const TempFolder scratch;
    const std::string folder = UnixFileName(windowsFolder);
    const std::string log = UnixFileName(scratch / "log");
    const std::string status = UnixFileName(scratch.Path()) + "/status";
    if (folder.empty() || log.empty()) {
        run.Output = "no Unix side: these tools run only under Wine";
        return run;
    }
    // The status is written under another name and then renamed, so the polling loop cannot meet a
    // half-written marker.
    std::string command = "/bin/sh -c \"cd '" + folder + "' && { " + script + "; } >'" + log + "' 2>&1; echo $? >'" +
                          status + ".new' && mv '" + status + ".new' '" + status + "'\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // CreateProcessW may write into its command line, so it needs a buffer that can be changed.
    std::wstring line = Widen(command);
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
        run.Output = "/bin/sh could not be started (error " + std::to_string(GetLastError()) + ")";
        return run;
    }
    const UniqueHandle process(started.hProcess), thread(started.hThread);
    const std::string marker = scratch / "status";
    const ULONGLONG deadline = GetTickCount64() + 60000;
    while (FileSize(marker) <= 0 && GetTickCount64() < deadline) Sleep(20);
    run.Output = FileSize(scratch / "log") > 0 ? ReadBytes(scratch / "log") : "";
    if (FileSize(marker) > 0) run.Status = std::stoi(ReadBytes(marker));
    return run;
}
