#pragma once

#include "engine/extract_host.h"
#include "engine/run_context.h"
#include "engine/run_outcome.h"

// One update over "UpdatesMap.dt" and "UpdatesWork.dt" in run.SourceDir, or in run.BundlePath
// alone when that names the bundle that carries them. A failure is shown
// through the host's error box; an abort confirmed in the host wins over a failure. The run sets
// the byte counts and InstallDir of `run`, which keep their last values afterwards, and tells
// run.Log, when there is one, what it did.
TRunOutcome RunUpdate(TRunContext& run, IRunHost& host);
