// One update archive as a run sees it: opened once at the start, with read sharing only, and kept
// open until the run has ended. Its size, its check and its extraction all read this one handle
// and the one table the check read, so what was checked is what gets installed.
#pragma once

#include <cstdint>
#include <string>

#include "engine/archive_format.h"
#include "global/handles_win.h"

struct TArchiveView {
    enum class TState {
        Absent,      // no file of that name: the run passes over it
        Unreadable,  // there, but it cannot be opened (held open for writing, no access, a folder)
        Open,
    };

    std::string Path;
    TState State = TState::Absent;
    UniqueHandle Handle;
    std::int64_t Size = 0;
    // The table and every block's length, as the check read them; what the extraction writes.
    TArchiveCheck Check;
};

// Opens the archive and reads its size; the table is read by the check.
TArchiveView OpenArchiveView(const std::string& path);
// Reads the table and every block's length through the view's handle into view.Check.
void ReadViewBlocks(TArchiveView& view);
