#include "engine/entry_workers_win.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "engine/file_stream_win.h"
#include "engine/test_hooks_win.h"
#include "global/folders_win.h"
#include "global/long_path_win.h"
#include "global/win_error_win.h"
#include "global/windows_names.h"

namespace {

std::string TargetOf(const TEntryCopy& entry) { return entry.Folder + "\\" + entry.Name; }

// The target as Windows finds it (full, normalised, case folded), for comparing only: two
// spellings of one file, in letter case, through "..", or through "%WinDir%\Fonts" and "%Fonts%",
// are one target, whose second commit waits for the first one's close instead of being refused.
std::string TargetKeyOf(const TEntryCopy& entry) { return FoldCaseAsWindows(ResolvedPath(TargetOf(entry))); }

}  // namespace

TEntryWorkers::TEntryWorkers(const TFileRange& archive, const TRandom& random, unsigned workers, std::size_t bufferSize,
                             bool noteExisting, std::function<void()> whileWaiting)
    : archive_(archive),
      random_(random),
      count_(workers),
      bufferSize_(bufferSize),
      noteExisting_(noteExisting),
      whileWaiting_(std::move(whileWaiting)) {}

TEntryWorkers::~TEntryWorkers() {
    {
        std::unique_lock lock(mutex_);
        // The window is still answered while the workers stop; what its handlers raise now has
        // nowhere to go.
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
        // Each worker reads through a handle of its own (a file pointer of its own), opened on
        // the file the archive's handle holds, not by its name.
        readers_.clear();
        for (unsigned i = 0; i < count_; ++i) {
            UniqueHandle reader(ReOpenFile(archive_.File, GENERIC_READ, FILE_SHARE_READ, 0));
            if (!reader) RaiseLastError("ReOpenFile");
            readers_.push_back(std::move(reader));
        }
        threads_.reserve(count_);
        for (unsigned i = 0; i < count_; ++i) threads_.emplace_back([this, i] { Work(readers_[i].Get(), buffers_[i]); });
    }
    const std::string target = TargetKeyOf(entry);
    auto job = std::make_shared<TJob>(std::move(entry), index);
    inFlight_.push_back(job);
    {
        const std::lock_guard lock(mutex_);
        // Everything a job needs later is taken here, on the window's thread: a worker allocates
        // nothing for its bookkeeping.
        turns_.Posted(index, target, commitAhead);
        posted_.insert_or_assign(index, job);
        waiting_.push_back(std::move(job));
    }
    work_.notify_one();
}

void TEntryWorkers::AllowCommitsThrough(std::size_t index) {
    {
        const std::lock_guard lock(mutex_);
        turns_.AllowThrough(index);
    }
    work_.notify_all();
}

void TEntryWorkers::Settled(std::size_t index) {
    {
        const std::lock_guard lock(mutex_);
        turns_.Settled(index);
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

void TEntryWorkers::DropAllLocked(std::unique_lock<TSlimLock>& lock) {
    for (const auto& job : inFlight_) job->Watch.Cancelled.store(true, std::memory_order_relaxed);
    TJobs waiting = std::move(waiting_);
    waiting_.clear();
    std::map<std::size_t, std::shared_ptr<TJob>> posted = std::move(posted_);
    posted_.clear();
    turns_.Dropped();
    // Jobs that are done, written or never begun go here, with their files; the workers let go
    // of the others, and remove their files, once their copies or commits have stopped.
    lock.unlock();
    waiting.clear();
    posted.clear();
    inFlight_.clear();
    lock.lock();
    WaitLocked(lock, [this] { return busy_ == 0 && renamedOpen_ == 0; });
}

void TEntryWorkers::WaitLocked(std::unique_lock<TSlimLock>& lock, const std::function<bool()>& done) {
    using Clock = std::chrono::steady_clock;
    const auto interval = std::chrono::milliseconds(kProcessMessagesIntervalMs);
    auto last = Clock::now();
    while (!done()) {
        // Without a callback there is nothing to pace: a wait until the next change.
        if (!whileWaiting_) {
            changed_.wait(lock);
            continue;
        }
        changed_.wait_until(lock, last + interval);
        if (done() || Clock::now() < last + interval) continue;
        lock.unlock();
        try {
            whileWaiting_();
        } catch (...) {
            // A handler's error is shown where the window dispatches it; a worker still holds a
            // job, and the wait goes on.
        }
        lock.lock();
        last = Clock::now();
    }
}

std::shared_ptr<TEntryWorkers::TJob> TEntryWorkers::NextJobLocked(bool& commit, bool writes) {
    // A written file whose turn came goes before a job still to be written.
    if (const std::optional<std::size_t> index = turns_.TakeNext()) {
        const auto job = posted_.find(*index);
        if (job != posted_.end()) {
            commit = true;
            std::shared_ptr<TJob> taken = std::move(job->second);
            posted_.erase(job);
            return taken;
        }
        turns_.Refused(*index);
    }
    if (!writes || waiting_.empty()) return nullptr;
    commit = false;
    std::shared_ptr<TJob> taken = std::move(waiting_.front());
    waiting_.pop_front();
    return taken;
}

void TEntryWorkers::Write(TJob& job, ISeekableByteSource& source, std::span<char> buffer) {
    job.Copy = CopyEntryToTempFile(source, job.Entry, random_, buffer, TCopyPacing{}, &job.Watch);
}

bool TEntryWorkers::FileWrittenLocked(TJob& job) {
    if (!job.Copy.File || job.Watch.Cancelled.load(std::memory_order_relaxed)) return false;
    const auto posted = posted_.find(job.Index);
    if (posted == posted_.end() || posted->second.get() != &job) return false;
    if (test_hooks::WhenWrittenAhead) test_hooks::WhenWrittenAhead(job.Index);
    turns_.Written(job.Index);
    return true;
}

void TEntryWorkers::Commit(TJob& job) {
    // Every entry before it is settled, and none after it is committed before this one is renamed.
    const auto dropped = [&job] { return job.Watch.Cancelled.load(std::memory_order_relaxed); };
    if (test_hooks::BeforeCommit) test_hooks::BeforeCommit(job.Index, dropped);
    if (dropped()) return;
    const std::string target = TargetOf(job.Entry);
    if (noteExisting_) job.Existed = FileExistsQuiet(target);
    job.Committed = job.Copy.File->RenameOver(WidePath(target));
}

void TEntryWorkers::LetGoLocked(std::unique_lock<TSlimLock>& lock, std::shared_ptr<TJob> job, bool waitsForItsTurn) {
    if (!waitsForItsTurn) {
        if (const auto posted = posted_.find(job->Index); posted != posted_.end() && posted->second == job)
            posted_.erase(posted);
        job->Done = true;
        changed_.notify_all();
    }
    // A job dropped meanwhile ends here, and its temporary file with it, before the drop's wait
    // is over.
    lock.unlock();
    job.reset();
    lock.lock();
    --busy_;
    changed_.notify_all();
}

void TEntryWorkers::Work(HANDLE reader, std::span<char> buffer) noexcept {
    // Unbuffered: an entry's data is read straight into the copy buffer.
    TFileByteSource source(TFileRange{reader, archive_.Begin, archive_.Size}, 0);
    // Files this worker has renamed over their targets and not yet closed, oldest first. Their
    // entries are done; the next commit, once it may go, goes before their closes: a close waits
    // on the file system's filters (a virus scanner reads the new file then), and every commit
    // behind it would wait too. The same target's next commit waits for the close. The room is
    // taken here: the worker allocates nothing for it.
    struct TRenamed {
        std::size_t Index = 0;
        std::optional<TTempFile> File;
    };
    std::array<TRenamed, kMaxEntriesInFlight> renamed;
    std::size_t renamedCount = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        std::shared_ptr<TJob> job;
        bool commit = false;
        // A commit whose turn came, else a close, else a file to write.
        work_.wait(lock, [&] {
            return ending_ || (renamedCount < renamed.size() && (job = NextJobLocked(commit, renamedCount == 0))) ||
                   renamedCount > 0;
        });
        if (ending_) return;
        if (!job) {
            TRenamed closing = std::move(renamed.front());
            std::move(renamed.begin() + 1, renamed.begin() + renamedCount, renamed.begin());
            --renamedCount;
            lock.unlock();
            closing.File.reset();
            lock.lock();
            turns_.Closed(closing.Index);
            --renamedOpen_;
            work_.notify_all();
            changed_.notify_all();
            continue;
        }
        ++busy_;
        lock.unlock();
        // Whatever is raised while a job is in hand, an allocation failure included, is the
        // job's: the window's thread raises it again at the entry's turn.
        bool waitsForItsTurn = false;
        try {
            if (commit) {
                Commit(*job);
            } else {
                Write(*job, source, buffer);
            }
        } catch (...) {
            job->Error = std::current_exception();
        }
        lock.lock();
        if (commit) {
            if (job->Committed) {
                turns_.Committed(job->Index);
            } else {
                turns_.Refused(job->Index);
            }
        } else if (!job->Error) {
            try {
                waitsForItsTurn = FileWrittenLocked(*job);
            } catch (...) {
                job->Error = std::current_exception();
            }
        }
        work_.notify_all();
        if (job->Committed) {
            renamed[renamedCount++] = {job->Index, std::move(job->Copy.File)};
            job->Copy.File.reset();
            ++renamedOpen_;
        }
        LetGoLocked(lock, std::move(job), waitsForItsTurn);
    }
}
