#pragma once

#include "engine/extract_host.h"

// One update over "UpdatesMap.dt" and "UpdatesWork.dt" in SourceDir; true when it ended without
// an abort and without a failure. A failure is shown through the host's error box.
bool RunUpdate(IRunHost& host);
