// An entry's complete temporary file put in its target's place by the window's thread at the
// entry's turn: one written there, or one whose rename by a worker was refused (a held or
// read-only target), with the fallbacks the workers do not take.
#pragma once

#include <cstdint>
#include <string>

#include "engine/in_place_writer_win.h"
#include "engine/temp_file_win.h"

struct TEntryTarget {
    std::string Folder;  // expanded
    std::string Name;    // the stored file name
    std::string Path;    // Folder\Name, as the messages name it
    std::wstring WidePath;
};

enum class TCommitted {
    No,  // the target stands as it was, its attributes too
    Renamed,
    InPlace,
};

// Replaces the target by the complete temporary file; a target that another program holds open
// with write sharing cannot be replaced and is written over in place instead.
TCommitted CommitTarget(TTempFile& temp, const TEntryTarget& target, std::int64_t length, TInPlaceWriter& inPlace);
