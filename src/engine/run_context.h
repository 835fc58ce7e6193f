// The state of one update run, handed by the wizard to the run and by the run to the check and
// the extraction of each archive. Nothing of it lives longer than the caller keeps it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/run_log.h"

struct TRunContext {
    // The executable's folder without trailing backslash: the archives lie there.
    std::string SourceDir;
    // The executable's own path when it carries the update (a bundle): the archives and the seal
    // are then read from it alone, never from SourceDir. Empty for a setup.exe that carries nothing.
    std::string BundlePath;
    // The descriptor the running program was loaded with (engine/bundle_slot_win.h): the file at
    // BundlePath is read only when it holds exactly this one, so that a file put at that path after
    // the program started (a user may rename a running program's file) brings nothing in.
    std::vector<std::uint8_t> BundleDescriptor;
    // What "%InstallDir%" stands for while an archive is checked and extracted; the run sets it
    // before each archive.
    std::string InstallDir;
    // Kept in 64 bits: two archives together may pass 2 GiB, and two entries naming one data
    // block count that block twice.
    std::int64_t TotalBytes = 0;  // the sizes of the archive files, set at the start of a run
    std::int64_t DoneBytes = 0;   // the data lengths of the entries done so far
    // Told what the run does, when the program was asked for a log; not owned.
    IRunLog* Log = nullptr;
};
