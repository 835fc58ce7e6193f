#pragma once

#include "engine/extract_host.h"
#include "engine/run_context.h"

// One update over "UpdatesMap.dt" and "UpdatesWork.dt" in run.SourceDir; true when it ended
// without an abort and without a failure. A failure is shown through the host's error box. The
// run sets the byte counts and InstallDir of `run`, which keep their last values afterwards.
bool RunUpdate(TRunContext& run, IRunHost& host);
