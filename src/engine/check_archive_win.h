#pragma once

#include <string>

#include "engine/archive_view_win.h"
#include "engine/run_context.h"
#include "engine/run_targets.h"

// Reads the archive's table and the length of every data block through the view's handle (kept
// in view.Check for the extraction) and judges every entry as its extraction will, writing
// nothing: the message the extraction would stop with first, empty for an archive it would write
// whole. Paths are expanded with the run's InstallDir, which the caller sets for this archive;
// expanding creates no folder. `targets` holds what the archives checked before this one leave
// behind, and takes this archive's entries; `archive` is its place in the run.
std::string CheckBeforeFirstWrite(TArchiveView& view, const TRunContext& run, TRunTargets& targets, std::size_t archive);
