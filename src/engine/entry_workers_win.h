// The worker threads that write entries' temporary files ahead of their turn and commit them,
// while the window's thread goes on with the entries before them. A worker takes the jobs in the
// order they were posted; it creates the temporary file in the run's staging folder of the
// target's folder (engine/staging_win.h), copies the entry's data into it through its own handle
// to the archive and its own buffer, and then replaces the target with it when TCommitTurns
// (engine/commit_turns.h) says its turn has come. A written file whose turn has not come waits
// while its worker goes on with the next job. A worker touches nothing the user sees and decides
// nothing about an entry: a job that fails, or a commit that is refused, is handed back to the
// window's thread as it stands.
#pragma once

#include <windows.h>

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "engine/commit_turns.h"
#include "engine/copy_stream.h"
#include "engine/entry_copy_win.h"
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

// Used from the window's thread only; the threads start with the first job.
class TEntryWorkers {
public:
    // noteExisting: each commit first tests whether its target exists (for the run's log).
    // whileWaiting: runs on the window's thread at least every kProcessMessagesIntervalMs while it
    // waits for the workers (the window's messages are handled then).
    // random: names the temporary files.
    TEntryWorkers(const TFileRange& archive, const TRandom& random, unsigned workers, std::size_t bufferSize, bool noteExisting,
                  std::function<void()> whileWaiting);
    TEntryWorkers(const TEntryWorkers&) = delete;
    TEntryWorkers& operator=(const TEntryWorkers&) = delete;
    // Drops every job (their temporary files are removed) and ends the threads.
    ~TEntryWorkers();

    // index: the entry's place in the table; entries are posted in table order. commitAhead: the
    // entry may be committed before its turn on the window's thread; otherwise not before
    // AllowCommitsThrough names it.
    void Post(TEntryCopy entry, std::size_t index, bool commitAhead);
    void AllowCommitsThrough(std::size_t index);
    // The window's thread has settled the entry (committed it, or the user skipped it): the next
    // entry's commit may go ahead.
    void Settled(std::size_t index);
    // Posted and not yet taken back.
    std::size_t InFlight() const { return inFlight_.size(); }
    const TEntryCopy& Oldest() const;

    struct TDone {
        TEntryCopy Entry;
        TEntryCopyOutcome Copy;    // its File is empty once committed
        bool Committed = false;    // the target replaced by the worker
        bool Existed = false;      // the target was there before the commit (when noted)
        std::exception_ptr Error;  // raised on the worker, to be raised again by the taker
    };
    // Waits for the oldest job and hands it back. While it waits, pacing.OnTick runs on this
    // thread whenever pacing.IntervalMs have passed on pacing.Clock, with the bytes written so far.
    TDone TakeOldest(const TCopyPacing& pacing);
    // Drops every job in flight and returns once no worker holds one: their temporary files are
    // gone by then, the files renamed over their targets are closed, and nothing more is
    // committed. The next job posted is the next to commit.
    void DropAll();

private:
    struct TJob {
        TJob(TEntryCopy entry, std::size_t index) : Entry(std::move(entry)), Index(index) {}
        TEntryCopy Entry;
        const std::size_t Index;
        TCopyWatch Watch;
        bool Done = false;  // the rest is the workers' until then
        TEntryCopyOutcome Copy;
        bool Committed = false;
        bool Existed = false;
        std::exception_ptr Error;
    };
    using TJobs = std::deque<std::shared_ptr<TJob>>;

    void Work(HANDLE reader, std::span<char> buffer) noexcept;
    // Under the lock: a written job whose turn to be committed has come, else (when `writes`) the
    // next job to write, else none.
    std::shared_ptr<TJob> NextJobLocked(bool& commit, bool writes);
    // Outside the lock; whatever they raise is the job's.
    void Write(TJob& job, ISeekableByteSource& source, std::span<char> buffer);
    void Commit(TJob& job);
    // Under the lock, after the job's write: true when it waits written for its turn.
    bool FileWrittenLocked(TJob& job);
    // Under the lock, once the worker is done with the job (its file renamed, or written to wait
    // for its turn, or it failed): the job is done unless it waits, and the worker lets it go.
    void LetGoLocked(std::unique_lock<TSlimLock>& lock, std::shared_ptr<TJob> job, bool waitsForItsTurn);
    // Drops everything; returns with the lock held once no worker holds a job and every renamed
    // file is closed.
    void DropAllLocked(std::unique_lock<TSlimLock>& lock);
    // Waits on `changed_` until `done`, running whileWaiting_ unlocked at least every
    // kProcessMessagesIntervalMs.
    void WaitLocked(std::unique_lock<TSlimLock>& lock, const std::function<bool()>& done);

    TFileRange archive_;
    const TRandom& random_;
    unsigned count_;
    std::size_t bufferSize_;
    bool noteExisting_;
    std::function<void()> whileWaiting_;
    std::vector<std::vector<char>> buffers_;  // one for each worker
    std::vector<UniqueHandle> readers_;       // the archive, reopened for each worker
    // The window thread's list, in table order. A job shared with a worker lives until both let
    // it go, so one dropped while a worker writes it goes with its file when the worker is done.
    TJobs inFlight_;

    TSlimLock mutex_;
    // A job waits to be written, a written one's turn to be committed came, or the threads are to end.
    TSlimCondition work_;
    TSlimCondition changed_;  // a job is done, or a worker let one go
    TJobs waiting_;
    std::map<std::size_t, std::shared_ptr<TJob>> posted_;  // by index, until done or dropped
    TCommitTurns turns_;
    unsigned busy_ = 0;         // workers holding a job, its file included
    unsigned renamedOpen_ = 0;  // files renamed over their targets that a worker has not closed yet
    bool ending_ = false;
    std::vector<std::thread> threads_;
};
