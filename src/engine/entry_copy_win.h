// An entry's data copied from the archive into a temporary file (engine/staging_win.h): what a worker
// thread does for each entry ahead of its turn, and what the window's thread does when an entry
// is written at its turn (no workers, a retry, a write that failed ahead of its turn).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "engine/byte_stream.h"
#include "engine/copy_stream.h"
#include "engine/temp_file_win.h"
#include "global/random_win.h"

// Where an entry's data lies and where it goes.
struct TEntryCopy {
    std::string Folder;  // expanded, and there when the copy was asked for
    // Where its temporary file is created: the run's staging folder inside Folder, or Folder.
    std::string Staging;
    std::string Name;    // the stored file name
    std::int32_t Offset = 0;  // of the data block; the data follows its 4-byte length
    std::int32_t Length = 0;  // as the check read it
};

enum class TEntryCopyResult {
    Written,
    ReadFailed,   // the archive delivered fewer bytes than the entry has
    WriteFailed,  // the temporary file could not be created or written (a full disk)
};

struct TEntryCopyOutcome {
    TEntryCopyResult Result = TEntryCopyResult::WriteFailed;
    // The complete temporary file, when Written; an incomplete one is removed at once, so that
    // it holds no room while the user is asked.
    std::optional<TTempFile> File;
};

// Another thread's view of a copy on a worker: the bytes written so far, and the request to stop
// (the copy then fails at its next write).
struct TCopyWatch {
    std::atomic<std::int64_t> Copied{0};
    std::atomic<bool> Cancelled{false};
};

// The temporary file is named from `random`.
TEntryCopyOutcome CopyEntryToTempFile(ISeekableByteSource& archive, const TEntryCopy& entry, const TRandom& random,
                                      std::span<char> buffer, const TCopyPacing& pacing, TCopyWatch* watch = nullptr);

// A writer to the open file, as the test hook WrapSink may wrap it: every writer of an entry is
// made here.
std::unique_ptr<IByteSink> MakeEntrySink(HANDLE file);
