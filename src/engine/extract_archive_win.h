#pragma once

#include <string>

#include "engine/archive_view_win.h"
#include "engine/extract_host.h"
#include "engine/messages.h"
#include "engine/run_context.h"

// Writes every entry of the archive's checked table where its stored path names it,
// "%InstallDir%" standing for run.InstallDir, reading the data through the view's handle, and
// advances run.DoneBytes (the gauge shows it against run.TotalBytes). Raises nothing: the first
// failure is stored in messages.Error.
void ExtractArchive(const TArchiveView& archive, TMessages& messages, TRunContext& run, IExtractHost& host);
// The same for an archive of its own: opened once, its table read, and then extracted.
void ExtractArchive(const std::string& archivePath, TMessages& messages, TRunContext& run, IExtractHost& host);
