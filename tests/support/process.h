// A program started by a test: never left behind, killed when a test ends before it does.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "global/handles_win.h"

namespace driver {

class ChildProcess {
public:
    // Variables set for the program besides the test's own environment, NAME and value.
    using TEnvironment = std::vector<std::pair<std::string, std::string>>;

    // Starts `program` with the command-line arguments `arguments` in `workingFolder` (the test's
    // current folder when empty). Throws EWinError when it cannot be started.
    ChildProcess(const std::string& program, const std::string& arguments, const std::string& workingFolder = {},
                 const TEnvironment& environment = {});
    ChildProcess(ChildProcess&&) = default;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ~ChildProcess();

    DWORD Id() const { return id_; }
    HANDLE Handle() const { return process_.Get(); }
    // True when the program has ended within the time.
    bool WaitForExit(DWORD timeoutMs);
    // The exit status once the program has ended; STILL_ACTIVE before.
    DWORD ExitCode() const;
    // Ends the program at once and waits for it to be gone.
    void Kill();

private:
    UniqueHandle process_;
    DWORD id_ = 0;
};

// The folder of the running test program, without trailing backslash.
std::string ProgramFolder();
// A program lying beside the test program (setup.exe, the helpers).
std::string SiblingPath(const std::string& fileName);

}  // namespace driver
