// Seams of the engine for the Windows tests and the test builds of the program, in the form of
// global/test_hooks_win.h: each is empty in the program and set only by a test, which clears it
// again with HookReset (tests/support/hook_reset.h). A test sets them before the extraction
// begins; the worker threads read them while it runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/copy_stream.h"

namespace test_hooks {

// The extraction's clock in milliseconds, instead of the steady clock; read on the window's thread
// only. Pending messages are processed inside an entry (while the window's thread copies it, or
// waits for the worker that does) whenever 50 of them have passed since they were last processed
// (kProcessMessagesIntervalMs).
extern std::function<std::uint64_t()> ExtractionClock;
// The clock of the checks before the first write in milliseconds, instead of GetTickCount64 for
// the seal and a steady clock for the cleanup of killed runs and the targets in use: pending
// messages are processed while archives are read, and while targets are tested and compared,
// whenever 50 of them have passed.
extern std::function<std::uint64_t()> SealCheckClock;
// The size of each copy buffer of the extraction (the window thread's and every worker's),
// instead of kCopyBufferSize and kWorkerBufferSize.
extern std::function<std::size_t()> CopyBufferSize;
// The number of worker threads that write the entries' temporary files, instead of
// kEntryWorkers; 0 writes everything on the window's thread. With one worker the temporary files
// are written in table order.
extern std::function<unsigned()> EntryWorkers;
// Wraps every writer an entry makes, in this order: its temporary file (made on a worker thread,
// or on the window's thread when it is written there); for a target written over in place, the
// copy of the old bytes, the write over the target and, after a failure, the putting back of the
// old bytes (a test models a full disk or a failing write with it). Several entries' temporary
// files are made at once by different workers: what the hook keeps must be safe to share.
extern std::function<std::unique_ptr<IByteSink>(std::unique_ptr<IByteSink>)> WrapSink;
// Runs on the window's thread before the turn of the entry at `index` in its archive's table, with
// the call that processes the window's pending messages: a test build of the program holds the
// run there while the window stays alive. Workers may have written, and committed, later entries
// by then, as the program does.
extern std::function<void(std::size_t index, const std::function<void()>& processMessages)> BeforeEntry;
// Runs on the thread that is about to replace the target of the entry at `index` with its complete
// file (a worker, or the window's thread at the entry's turn), before anything of that commit is
// done. An engine test holds a worker's commit there to make an interleaving happen; the hook
// returns once dropped() is true (the run no longer wants the commit), which is then not made.
extern std::function<void(std::size_t index, const std::function<bool()>& dropped)> BeforeCommit;
// Runs on a worker before it closes the file it renamed over the target of the entry at `index`: a
// test holds the close there while later entries come to be committed.
extern std::function<void(std::size_t index)> BeforeRenamedClose;
// Runs on a worker, under the workers' lock, when the complete file of the entry at `index` is
// filed to wait for its commit: a test raises from it what an allocation there would raise.
extern std::function<void(std::size_t index)> WhenWrittenAhead;
// The key of the records of runs in flight under HKEY_LOCAL_MACHINE (engine/staging_records_win.h),
// instead of SOFTWARE\Korlund\Setup\Staging: a test whose run is killed keeps its record away from
// the extractions of other tests of the same machine, which would remove what it left before the
// test looks.
extern std::function<std::string()> StagingRecordKey;
// Runs when the cleanup of a killed run's leftovers has opened a staging folder that a record
// names and recognised it, before anything in it is deleted: a test swaps what lies on the
// folder's path there.
extern std::function<void(const std::string& folder)> BetweenCleanupSteps;

}  // namespace test_hooks
