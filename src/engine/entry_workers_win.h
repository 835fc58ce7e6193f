// The worker threads that write entries' temporary files ahead of their turn, while the window's
// thread goes on with the entries before them. Jobs are taken in the order they were posted and
// handed back in that order; a worker decides nothing and touches nothing the user sees: it
// creates the temporary file beside the target and copies the entry's data into it through its
// own reader of the archive's handle and its own buffer. A job that fails is handed back failed.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "engine/copy_stream.h"
#include "engine/entry_copy_win.h"

// Two: on Windows, creating and closing a file waits on the file system's filters (a virus scanner
// above all) while other writers go on; under Wine a second thread hides the file server's round
// trips. More would only contend for the disk.
inline constexpr unsigned kEntryWorkers = 2;
// The workers share the window thread's budget for the data in memory.
inline constexpr std::size_t kWorkerBufferSize = kCopyBufferSize / kEntryWorkers;
// The entry in hand and those written ahead of it: enough to keep both workers busy while the
// window's thread commits, and each one only an open handle once written.
inline constexpr std::size_t kMaxEntriesInFlight = 8;

// Used from the window's thread only; the threads start with the first job.
class TEntryWorkers {
public:
    TEntryWorkers(HANDLE archive, unsigned workers, std::size_t bufferSize);
    TEntryWorkers(const TEntryWorkers&) = delete;
    TEntryWorkers& operator=(const TEntryWorkers&) = delete;
    // Drops every job (their temporary files are removed) and ends the threads.
    ~TEntryWorkers();

    void Post(TEntryCopy entry);
    // Posted and not yet taken back.
    std::size_t InFlight() const { return inFlight_.size(); }
    const TEntryCopy& Oldest() const;

    struct TDone {
        TEntryCopy Entry;
        TEntryCopyOutcome Copy;
        std::exception_ptr Error;  // raised on the worker, to be raised again by the taker
    };
    // Waits for the oldest job and hands it back. While it waits, pacing.OnTick runs on this
    // thread whenever pacing.IntervalMs have passed on pacing.Clock, with the bytes written so far.
    TDone TakeOldest(const TCopyPacing& pacing);
    // Drops every job in flight and returns once no worker holds one: their temporary files are
    // gone by then.
    void DropAll();

private:
    struct TJob {
        explicit TJob(TEntryCopy entry) : Entry(std::move(entry)) {}
        TEntryCopy Entry;
        TCopyWatch Watch;
        bool Done = false;  // the rest is the worker's until then
        TEntryCopyOutcome Copy;
        std::exception_ptr Error;
    };

    void Work(std::span<char> buffer);
    void DropAllLocked(std::unique_lock<std::mutex>& lock);

    HANDLE archive_;
    unsigned count_;
    std::size_t bufferSize_;
    std::vector<std::vector<char>> buffers_;  // one for each worker
    // The window thread's list, in table order. A job shared with a worker lives until both let
    // it go, so one dropped while a worker writes it goes with its file when the worker is done.
    std::deque<std::shared_ptr<TJob>> inFlight_;

    std::mutex mutex_;
    std::condition_variable posted_;   // a job waits, or the threads are to end
    std::condition_variable changed_;  // a job is done, or a worker let one go
    std::deque<std::shared_ptr<TJob>> waiting_;
    unsigned busy_ = 0;
    bool ending_ = false;
    std::vector<std::thread> threads_;
};
