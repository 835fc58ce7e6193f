// setup.exe from its command line to its exit status: the wizard, or the run under /S.
#pragma once

#include <string>

#include "app/exit_status.h"

// `commandLine` is the whole line as the system keeps it, in UTF-8. The box of /?, a log path that
// may not or cannot be used (1622), and a command line that is not understood (87, written to the
// log when the log could be opened) end the program before anything else is done.
TExitStatus RunSetup(const std::string& commandLine);
