// Targets in use, found before the first write. The run's check tests every file the update will
// replace for what its turn will need (its rename over the file, or where another program lets
// it be written but not renamed, the write in place), without changing it: each test is an open
// that writes nothing, closed at once. A target that fails is asked about now, with the question of
// its turn, so that Abort leaves every file as it was; one that already holds the entry's bytes
// needs no question. The running program's own exe and DLLs are among them: mapped images open
// for deleting, never for writing.
#pragma once

#include <string>

#include "engine/archive_view_win.h"
#include "engine/extract_host.h"
#include "engine/paced_messages.h"
#include "engine/run_context.h"

// Tests the existing targets of the archive in table order and asks about each held one (Abort,
// Retry, Ignore), filling view.Plans: Retry tests it again, Ignore (or a question closed) skips it
// at its turn, a held target that can be read and holds the entry's bytes is left unchanged at
// its turn. Returns the message of an Abort ("Ошибка записи файла: ..."), empty otherwise. The
// view's table and blocks are read; "%InstallDir%" stands for run.InstallDir. `paced` is called
// after each target and while a held file's bytes are compared.
std::string AskAboutHeldTargets(TArchiveView& view, const TRunContext& run, IExtractHost& host,
                                TPacedMessages& paced);
