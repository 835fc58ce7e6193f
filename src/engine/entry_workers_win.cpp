#include "engine/entry_workers_win.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "engine/file_stream_win.h"
#include "global/folders_win.h"
#include "global/long_path_win.h"

TEntryWorkers::TEntryWorkers(HANDLE archive, unsigned workers, std::size_t bufferSize, bool noteExisting)
    : archive_(archive), count_(workers), bufferSize_(bufferSize), noteExisting_(noteExisting) {}

TEntryWorkers::~TEntryWorkers() {
    {
        std::unique_lock lock(mutex_);
        DropAllLocked(lock);
        ending_ = true;
    }
    work_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void TEntryWorkers::Post(TEntryCopy entry, std::size_t index, bool commitAhead) {
    if (threads_.empty()) {
        // Taken here, where a failure is the entry's, and all at once, so that what a run holds
        // does not depend on which worker took which entry.
        buffers_.assign(count_, std::vector<char>(bufferSize_));
        threads_.reserve(count_);
        for (unsigned i = 0; i < count_; ++i) threads_.emplace_back([this, i] { Work(buffers_[i]); });
    }
    auto job = std::make_shared<TJob>(std::move(entry), index, commitAhead);
    inFlight_.push_back(job);
    {
        const std::lock_guard lock(mutex_);
        if (restartTurns_) {
            nextCommit_ = index;
            restartTurns_ = false;
        }
        waiting_.push_back(std::move(job));
    }
    work_.notify_one();
}

void TEntryWorkers::AllowCommitsThrough(std::size_t index) {
    {
        const std::lock_guard lock(mutex_);
        commitEnd_ = std::max(commitEnd_, index + 1);
    }
    work_.notify_all();
}

void TEntryWorkers::Settled(std::size_t index) {
    {
        const std::lock_guard lock(mutex_);
        nextCommit_ = std::max(nextCommit_, index + 1);
    }
    work_.notify_all();
}

const TEntryCopy& TEntryWorkers::Oldest() const { return inFlight_.front()->Entry; }

TEntryWorkers::TDone TEntryWorkers::TakeOldest(const TCopyPacing& pacing) {
    const std::shared_ptr<TJob> job = inFlight_.front();
    const bool paced = pacing.Clock && pacing.OnTick;
    std::unique_lock lock(mutex_);
    std::uint64_t lastTick = paced ? pacing.Clock() : 0;
    while (!job->Done) {
        if (!paced) {
            changed_.wait(lock);
            continue;
        }
        const std::uint64_t now = pacing.Clock();
        const std::uint64_t passed = now - lastTick;
        if (passed >= pacing.IntervalMs) {
            lastTick = now;
            lock.unlock();
            pacing.OnTick(job->Watch.Copied.load(std::memory_order_relaxed));
            lock.lock();
            continue;
        }
        changed_.wait_for(lock, std::chrono::milliseconds(pacing.IntervalMs - passed));
    }
    lock.unlock();
    inFlight_.pop_front();
    return TDone{std::move(job->Entry), std::move(job->Copy), job->Committed, job->Existed, job->Error};
}

void TEntryWorkers::DropAll() {
    std::unique_lock lock(mutex_);
    DropAllLocked(lock);
}

void TEntryWorkers::DropAllLocked(std::unique_lock<std::mutex>& lock) {
    for (const auto& job : inFlight_) job->Watch.Cancelled.store(true, std::memory_order_relaxed);
    waiting_.clear();
    std::map<std::size_t, std::shared_ptr<TJob>> written = std::move(written_);
    written_.clear();
    restartTurns_ = true;
    // Jobs that are done, written or never begun go here, with their files; the workers let go
    // of the others once their copies or commits have stopped.
    lock.unlock();
    written.clear();
    inFlight_.clear();
    lock.lock();
    changed_.wait(lock, [this] { return busy_ == 0; });
}

bool TEntryWorkers::MayCommitLocked(const TJob& job) const {
    return job.Index == nextCommit_ && (job.CommitAhead || job.Index < commitEnd_);
}

std::shared_ptr<TEntryWorkers::TJob> TEntryWorkers::TakeCommittableLocked() {
    const auto next = written_.find(nextCommit_);
    if (next == written_.end() || !MayCommitLocked(*next->second)) return nullptr;
    std::shared_ptr<TJob> job = std::move(next->second);
    written_.erase(next);
    return job;
}

void TEntryWorkers::Commit(TJob& job) {
    // Every entry before it is settled, and none after it is committed before this one is renamed.
    const std::string target = job.Entry.Folder + "\\" + job.Entry.Name;
    if (noteExisting_) job.Existed = FileExistsQuiet(target);
    if (!job.Copy.File->RenameOver(WidePath(target))) return;
    job.Committed = true;
    // The next entry's commit does not wait for this file's close, which on Windows waits on the
    // file system's filters (a virus scanner reads the new file then).
    {
        const std::lock_guard lock(mutex_);
        nextCommit_ = job.Index + 1;
    }
    work_.notify_all();
    job.Copy.File.reset();
}

void TEntryWorkers::Work(std::span<char> buffer) {
    // Unbuffered: an entry's data is read straight into the copy buffer.
    TFileByteSource source(archive_, 0);
    std::unique_lock lock(mutex_);
    for (;;) {
        // A written file whose turn came goes before a job still to be written.
        std::shared_ptr<TJob> job;
        work_.wait(lock, [&] { return ending_ || (job = TakeCommittableLocked()) || !waiting_.empty(); });
        if (ending_) return;
        bool commit = job != nullptr;
        if (!commit) {
            job = std::move(waiting_.front());
            waiting_.pop_front();
        }
        ++busy_;
        if (!commit) {
            lock.unlock();
            try {
                job->Copy = CopyEntryToTempFile(source, job->Entry, buffer, TCopyPacing{}, &job->Watch);
            } catch (...) {
                job->Error = std::current_exception();
            }
            lock.lock();
            commit = job->Copy.File && !job->Error && !job->Watch.Cancelled.load(std::memory_order_relaxed);
            if (commit && !MayCommitLocked(*job)) {
                // Written before its turn: it waits, and this worker goes on.
                written_.emplace(job->Index, std::move(job));
                --busy_;
                changed_.notify_all();
                continue;
            }
        }
        if (commit) {
            lock.unlock();
            try {
                Commit(*job);
            } catch (...) {
                job->Error = std::current_exception();
            }
            lock.lock();
        }
        job->Done = true;
        --busy_;
        changed_.notify_all();
        // A job dropped meanwhile ends here, and its temporary file with it, outside the lock.
        lock.unlock();
        job.reset();
        lock.lock();
    }
}
