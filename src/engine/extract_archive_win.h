#pragma once

#include <string>

#include "engine/extract_host.h"
#include "engine/messages.h"

// Writes every entry of the archive where its stored path names it. Raises nothing: the first
// failure is stored in messages.Error.
void ExtractArchive(const std::string& archivePath, TMessages& messages, IExtractHost& host);
