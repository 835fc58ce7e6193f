#pragma once

#include <string>

#include "engine/extract_host.h"
#include "engine/messages.h"
#include "engine/run_context.h"

// Writes every entry of the archive where its stored path names it, "%InstallDir%" standing for
// run.InstallDir, and advances run.DoneBytes (the gauge shows it against run.TotalBytes). Raises
// nothing: the first failure is stored in messages.Error.
void ExtractArchive(const std::string& archivePath, TMessages& messages, TRunContext& run, IExtractHost& host);
