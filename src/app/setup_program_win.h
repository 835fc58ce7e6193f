// setup.exe from its command line to its exit status: the wizard, or the run under /S.
#pragma once

#include <string>

#include "app/exit_status.h"

// `commandLine` is the whole line as the system keeps it, in UTF-8. A command line that is not
// understood, the box of /?, and a log that cannot be created end the program before anything
// else is done.
TExitStatus RunSetup(const std::string& commandLine);
