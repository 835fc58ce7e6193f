#pragma once

#include <string>

#include "engine/extract_host.h"
#include "engine/run_context.h"
#include "engine/run_outcome.h"

// One update over "UpdatesMap.dt" and "UpdatesWork.dt" in run.SourceDir, or in run.BundlePath
// alone when that names the bundle that carries them. A failure is shown
// through the host's error box; an abort confirmed in the host wins over a failure. The run sets
// the byte counts and InstallDir of `run`, which keep their last values afterwards, and tells
// run.Log, when there is one, what it did.
TRunOutcome RunUpdate(TRunContext& run, IRunHost& host);

// True when `path` names a file the update writes: a target of either archive, as the run's check
// resolves it (macros expanded, full, normalised, compared as Windows compares names), with
// "%InstallDir%" standing for each archive's subfolder of `installPath`. The archives are read as
// the run reads them (from run.SourceDir, or from run.BundlePath alone); one that is not there or
// cannot be read names nothing. Raises what a read of a table raises.
bool NamesUpdateTarget(const std::string& path, const TRunContext& run, const std::string& installPath);
