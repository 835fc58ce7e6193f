#include "engine/entry_workers_win.h"

#include <chrono>
#include <utility>

#include "engine/file_stream_win.h"

TEntryWorkers::TEntryWorkers(HANDLE archive, unsigned workers, std::size_t bufferSize)
    : archive_(archive), count_(workers), bufferSize_(bufferSize) {}

TEntryWorkers::~TEntryWorkers() {
    {
        std::unique_lock lock(mutex_);
        DropAllLocked(lock);
        ending_ = true;
    }
    posted_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void TEntryWorkers::Post(TEntryCopy entry) {
    if (threads_.empty()) {
        // Taken here, where a failure is the entry's, and all at once, so that what a run holds
        // does not depend on which worker took which entry.
        buffers_.assign(count_, std::vector<char>(bufferSize_));
        threads_.reserve(count_);
        for (unsigned i = 0; i < count_; ++i) threads_.emplace_back([this, i] { Work(buffers_[i]); });
    }
    auto job = std::make_shared<TJob>(std::move(entry));
    inFlight_.push_back(job);
    {
        const std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(job));
    }
    posted_.notify_one();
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
    return TDone{std::move(job->Entry), std::move(job->Copy), job->Error};
}

void TEntryWorkers::DropAll() {
    std::unique_lock lock(mutex_);
    DropAllLocked(lock);
}

void TEntryWorkers::DropAllLocked(std::unique_lock<std::mutex>& lock) {
    for (const auto& job : inFlight_) job->Watch.Cancelled.store(true, std::memory_order_relaxed);
    waiting_.clear();
    // Jobs that are done, or never begun, go here; the workers let go of the others once their
    // copies have stopped.
    lock.unlock();
    inFlight_.clear();
    lock.lock();
    changed_.wait(lock, [this] { return busy_ == 0; });
}

void TEntryWorkers::Work(std::span<char> buffer) {
    // Unbuffered: an entry's data is read straight into the copy buffer.
    TFileByteSource source(archive_, 0);
    for (;;) {
        std::shared_ptr<TJob> job;
        {
            std::unique_lock lock(mutex_);
            posted_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
            if (ending_) return;
            job = std::move(waiting_.front());
            waiting_.pop_front();
            ++busy_;
        }
        TEntryCopyOutcome copy;
        std::exception_ptr error;
        try {
            copy = CopyEntryToTempFile(source, job->Entry, buffer, TCopyPacing{}, &job->Watch);
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            job->Copy = std::move(copy);
            job->Error = error;
            job->Done = true;
        }
        changed_.notify_all();
        // A job dropped meanwhile ends here, and its temporary file with it, before the worker
        // counts as free.
        job.reset();
        {
            const std::lock_guard lock(mutex_);
            --busy_;
        }
        changed_.notify_all();
    }
}
