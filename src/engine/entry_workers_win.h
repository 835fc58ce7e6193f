// The worker threads that write entries' temporary files ahead of their turn and commit them,
// while the window's thread goes on with the entries before them. The entries in flight are the
// slots of one ring (engine/entry_ring.h), taken once when the extraction begins; its rules decide
// what a worker does next: a commit whose turn has come, else the close of a renamed file, else a
// file to write. A worker creates the temporary file in the run's staging folder of the target's
// folder (engine/staging_win.h), copies the entry's data into it through its own handle to the
// archive and its own buffer, and renames it over the target when its turn to commit has come. A
// worker touches nothing the user sees and decides nothing about an entry: a write that fails, or
// a commit that is refused, is handed back to the window's thread as it stands.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/copy_stream.h"
#include "engine/entry_copy_win.h"
#include "engine/entry_ring.h"
#include "engine/turn_report.h"
#include "engine/file_stream_win.h"
#include "global/handles_win.h"
#include "global/slim_lock_win.h"

// Two: on Windows, creating and closing a file waits on the file system's filters (a virus scanner
// above all) while other writers go on; under Wine a second thread hides the file server's round
// trips. More would only contend for the disk.
inline constexpr unsigned kEntryWorkers = 2;
// The workers share the window thread's budget for the data in memory.
inline constexpr std::size_t kWorkerBufferSize = kCopyBufferSize / kEntryWorkers;
// The entry in hand and those written ahead of it: enough to keep both workers busy while a
// commit waits for its turn (or for the user's answer), and each one only an open handle once
// written.
inline constexpr std::size_t kMaxEntriesInFlight = 8;
// The ring's slots: the entries in flight, and as many again whose renamed files wait to be closed.
inline constexpr std::size_t kEntrySlots = 2 * kMaxEntriesInFlight;

// How the window's thread handles its messages while it waits for the workers: at least every
// IntervalMs of Clock, counted from LastHandled, the last handling wherever it was (the
// extraction sets it whenever it handles them, OnTick included).
struct TWaitPacing {
    std::function<std::uint64_t()> Clock;  // milliseconds; empty: a wait handles nothing
    std::uint64_t IntervalMs = kProcessMessagesIntervalMs;
    std::function<void(std::int64_t copied)> OnTick;  // copied: what the awaited entry has written so far
    std::uint64_t LastHandled = 0;
};

// An entry in flight: what the window's thread hands over, and what the workers make of it.
struct TEntryJob {
    TEntryCopy Entry;
    TTurnReport Report;  // what its turn tells when it was committed ahead
    TCopyWatch Watch;
    TEntryCopyOutcome Copy;  // its File is empty once committed
    bool Existed = false;    // the target was there before the commit (when noted)
    std::exception_ptr Error;  // raised on the worker, to be raised again by the taker
};

// Used from the window's thread only; the threads start with the first job.
class TEntryWorkers {
public:
    // noteExisting: each commit first tests whether its target exists (for the run's log).
    // pacing: the window's messages while it waits; the extraction's, which outlives the workers.
    // random: names the temporary files.
    TEntryWorkers(const TFileRange& archive, const TRandom& random, unsigned workers, std::size_t bufferSize,
                  bool noteExisting, TWaitPacing& pacing);
    TEntryWorkers(const TEntryWorkers&) = delete;
    TEntryWorkers& operator=(const TEntryWorkers&) = delete;
    // Drops every job (their temporary files are removed) and ends the threads.
    ~TEntryWorkers();

    // index: the entry's place in the table; entries are posted in table order. key: its target as
    // Windows compares it. commitAhead: the entry may be committed before its turn on the window's
    // thread; otherwise not before AllowCommitsThrough names it. Waits for a free slot.
    void Post(TEntryCopy entry, TTurnReport report, std::size_t index, std::string_view key, bool commitAhead);
    // A slot is free for Post without a wait.
    bool MayPost();
    void AllowCommitsThrough(std::size_t index);
    // The window's thread has settled the entry (committed it, or the user skipped it): the next
    // entry's commit may go ahead.
    void Settled(std::size_t index);
    // The oldest entry posted and not yet taken back, if any: its place in the table, whether it may
    // be committed ahead of its turn, its folder and its report (the window's thread's own, which no
    // worker touches).
    struct TOldest {
        std::size_t Index = 0;
        bool CommitAhead = false;
        std::string_view Folder;
        const TTurnReport* Report = nullptr;
    };
    std::optional<TOldest> Oldest();

    struct TDone {
        TEntryCopyOutcome Copy;    // its File is empty once committed
        bool Committed = false;    // the target replaced by the worker
        bool Existed = false;      // the target was there before the commit (when noted)
        std::exception_ptr Error;  // raised on the worker, to be raised again by the taker
        TEntryCopy Entry;
        TTurnReport Report;
    };
    // Waits for the oldest job, which must be the entry at `index`, and hands it back; moves only
    // what it holds, allocating nothing. Raises, taking nothing, when the oldest slot is not that
    // entry's (it was never posted): its turn would otherwise report another entry's work as its own.
    TDone TakeOldest(std::size_t index);
    // Drops every job in flight and returns once no worker holds one: their temporary files are
    // gone by then, the files renamed over their targets are closed, and nothing more is
    // committed. The next job posted is the next to commit. `committed` is called first for each
    // entry not taken back that a worker has renamed over its target (a run that stops before
    // their turns tells of them); no commit begins after the drop has begun.
    void DropAll(const std::function<void(const TEntryJob& job)>& committed = {});

private:
    using TRing = TEntryRing<TEntryJob>;

    void Work(HANDLE reader, std::span<char> buffer) noexcept;
    // Outside the lock; whatever they raise is the job's.
    void Write(TEntryJob& job, ISeekableByteSource& source, std::span<char> buffer);
    bool Commit(std::size_t index, TEntryJob& job);
    // Returns with the lock held once no worker holds a job and every renamed file is closed.
    void DropAllLocked(std::unique_lock<TSlimLock>& lock, const std::function<void(const TEntryJob& job)>& committed);
    // Waits on `changed_` until `done`, handling the window's messages as pacing_ says; raises
    // what the handling raises only when `raise`.
    void WaitLocked(std::unique_lock<TSlimLock>& lock, const std::function<bool()>& done, const TCopyWatch* watch,
                    bool raise);

    TFileRange archive_;
    const TRandom& random_;
    unsigned count_;
    std::size_t bufferSize_;
    bool noteExisting_;
    TWaitPacing& pacing_;
    std::vector<std::vector<char>> buffers_;  // one for each worker
    std::vector<UniqueHandle> readers_;       // the archive, reopened for each worker

    TSlimLock mutex_;
    // A job waits to be written, a written one's turn to be committed came, or the threads are to end.
    TSlimCondition work_;
    TSlimCondition changed_;  // a slot changed its state
    TRing ring_;
    bool ending_ = false;
    std::vector<std::thread> threads_;
};
