// The exit status of setup.exe, in every mode: what a script that started it is told.
#pragma once

#include <string_view>

#include "engine/run_outcome.h"

enum TExitStatus : int {
    esComplete = 0,
    esFailed = 1,
    esClosedBeforeStart = 2,  // the wizard ended before "Начать" started a run
    esAborted = 3,
    esIncomplete = 4,
    esBadCommandLine = 87,  // ERROR_INVALID_PARAMETER, as other installers answer it
    esLogUnusable = 1622,   // ERROR_INSTALL_LOG_FAILURE: the log path may not or cannot be used
};

TExitStatus ExitStatusOf(TRunOutcome outcome);

struct TExitStatusRow {
    TExitStatus Status;
    std::string_view Meaning;
};
// In the order the box of /? and the README list them.
extern const TExitStatusRow kExitStatusRows[7];
std::string_view ExitStatusMeaning(TExitStatus status);
