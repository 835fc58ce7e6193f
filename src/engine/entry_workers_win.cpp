#include "engine/entry_workers_win.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/file_stream_win.h"
#include "engine/test_hooks_win.h"
#include "global/folders_win.h"
#include "global/long_path_win.h"
#include "global/ui_texts.h"
#include "global/win_error_win.h"

TEntryWorkers::TEntryWorkers(const TFileRange& archive, const TRandom& random, unsigned workers,
                             std::size_t bufferSize, bool noteExisting, TWaitPacing& pacing)
    : archive_(archive),
      random_(random),
      count_(workers),
      bufferSize_(bufferSize),
      noteExisting_(noteExisting),
      pacing_(pacing),
      ring_(kEntrySlots) {}

TEntryWorkers::~TEntryWorkers() {
    {
        std::unique_lock lock(mutex_);
        // The window is still answered while the workers stop; what its handlers raise now has
        // nowhere to go.
        DropAllLocked(lock, {});
        ending_ = true;
    }
    work_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void TEntryWorkers::Post(TEntryCopy entry, TTurnReport report, std::size_t index, std::string_view key,
                         bool commitAhead) {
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
    {
        std::unique_lock lock(mutex_);
        // A slot whose renamed file a worker has not closed yet is free once it has.
        WaitLocked(lock, [this] { return ring_.MayPost(); }, nullptr, true);
        // Everything a job needs later is handed over here, on the window's thread: a worker
        // allocates nothing for its bookkeeping.
        const std::size_t slot = ring_.Post(index, key, commitAhead);
        TEntryJob& job = ring_[slot].Data;
        job.Entry = std::move(entry);
        job.Report = std::move(report);
        job.Watch.Copied.store(0, std::memory_order_relaxed);
        job.Watch.Cancelled.store(false, std::memory_order_relaxed);
        job.Copy = TEntryCopyOutcome{};
        job.Existed = false;
        job.Error = nullptr;
    }
    work_.notify_one();
}

bool TEntryWorkers::MayPost() {
    const std::lock_guard lock(mutex_);
    return ring_.MayPost();
}

void TEntryWorkers::AllowCommitsThrough(std::size_t index) {
    {
        const std::lock_guard lock(mutex_);
        ring_.AllowThrough(index);
    }
    work_.notify_all();
}

void TEntryWorkers::Settled(std::size_t index) {
    {
        const std::lock_guard lock(mutex_);
        ring_.Settled(index);
    }
    work_.notify_all();
}

std::optional<TEntryWorkers::TOldest> TEntryWorkers::Oldest() {
    const std::lock_guard lock(mutex_);
    if (ring_.InFlight() == 0) return std::nullopt;
    const TRing::TSlot& slot = ring_[ring_.Oldest()];
    // Only the window's thread writes an entry's folder, when it posts it.
    return TOldest{slot.Index, slot.CommitAhead, slot.Data.Entry.Folder, &slot.Data.Report};
}

TEntryWorkers::TDone TEntryWorkers::TakeOldest(std::size_t index) {
    std::unique_lock lock(mutex_);
    if (!ring_.OldestIs(index)) throw std::logic_error(texts::EntryNotInFlight(index));
    const std::size_t slot = ring_.Oldest();
    TEntryJob& job = ring_[slot].Data;
    WaitLocked(lock, [this] { return ring_.OldestReady(); }, &job.Watch, true);
    TDone done;
    const TSlotState state = ring_[slot].State;
    done.Committed = state == TSlotState::Open || state == TSlotState::Closing || state == TSlotState::Done;
    done.Existed = job.Existed;
    done.Entry = std::move(job.Entry);
    done.Report = std::move(job.Report);
    // A renamed file is the workers' until one of them has closed it.
    if (!done.Committed) {
        done.Copy = std::move(job.Copy);
        done.Error = std::exchange(job.Error, nullptr);
    }
    ring_.Taken();
    return done;
}

void TEntryWorkers::DropAll(const std::function<void(const TEntryJob& job)>& committed) {
    std::unique_lock lock(mutex_);
    DropAllLocked(lock, committed);
}

void TEntryWorkers::DropAllLocked(std::unique_lock<TSlimLock>& lock,
                                  const std::function<void(const TEntryJob& job)>& committed) {
    // No commit begins now; one that a test holds is let go without being made.
    ring_.Halt();
    for (std::size_t slot = 0; slot < kEntrySlots; ++slot) {
        const TSlotState state = ring_[slot].State;
        if (state == TSlotState::Writing || state == TSlotState::Committing)
            ring_[slot].Data.Watch.Cancelled.store(true, std::memory_order_relaxed);
    }
    work_.notify_all();
    WaitLocked(lock, [this] { return !ring_.Committing(); }, nullptr, false);
    if (committed) ring_.ForEachCommittedUntaken([&committed](TRing::TSlot& slot) { committed(slot.Data); });
    // Entries written or never begun go here, with their files; the workers let go of the others,
    // and remove their files, once their copies or commits have stopped.
    ring_.Drop([](TEntryJob& job) {
        job.Copy = TEntryCopyOutcome{};
        job.Error = nullptr;
    });
    WaitLocked(lock, [this] { return ring_.Idle(); }, nullptr, false);
}

void TEntryWorkers::WaitLocked(std::unique_lock<TSlimLock>& lock, const std::function<bool()>& done,
                               const TCopyWatch* watch, bool raise) {
    while (!done()) {
        // Without a clock there is nothing to pace: a wait until the next change.
        if (!pacing_.Clock || !pacing_.OnTick) {
            changed_.wait(lock);
            continue;
        }
        const std::uint64_t now = pacing_.Clock();
        const std::uint64_t due = pacing_.LastHandled + pacing_.IntervalMs;
        if (now < due) {
            changed_.wait_for(lock, std::chrono::milliseconds(due - now));
            continue;
        }
        // Counted from here should the handling not say when it ended.
        pacing_.LastHandled = now;
        lock.unlock();
        try {
            pacing_.OnTick(watch ? watch->Copied.load(std::memory_order_relaxed) : 0);
        } catch (...) {
            // A drop's wait goes on while a worker still holds a job: a handler's error is shown
            // where the window dispatches it.
            if (raise) {
                lock.lock();
                throw;
            }
        }
        lock.lock();
    }
}

void TEntryWorkers::Write(TEntryJob& job, ISeekableByteSource& source, std::span<char> buffer) {
    job.Copy = CopyEntryToTempFile(source, job.Entry, random_, buffer, TCopyPacing{}, &job.Watch);
}

bool TEntryWorkers::Commit(std::size_t index, TEntryJob& job) {
    // Every entry before it is settled, and none after it is committed before this one is renamed.
    const auto dropped = [&job] { return job.Watch.Cancelled.load(std::memory_order_relaxed); };
    if (test_hooks::BeforeCommit) test_hooks::BeforeCommit(index, dropped);
    if (dropped()) return false;
    const std::string target = job.Entry.Folder + "\\" + job.Entry.Name;
    if (noteExisting_) job.Existed = FileExistsQuiet(target);
    return job.Copy.File->RenameOver(WidePath(target));
}

void TEntryWorkers::Work(HANDLE reader, std::span<char> buffer) noexcept {
    // Unbuffered: an entry's data is read straight into the copy buffer.
    TFileByteSource source(TFileRange{reader, archive_.Begin, archive_.Size}, 0);
    std::unique_lock lock(mutex_);
    for (;;) {
        TSlotJob next;
        work_.wait(lock, [&] { return ending_ || (next = ring_.Next()).Work != TSlotWork::None; });
        if (ending_) return;
        TEntryJob& job = ring_[next.Slot].Data;
        const std::size_t index = ring_[next.Slot].Index;
        lock.unlock();
        // Whatever is raised while a job is in hand, an allocation failure included, is the
        // job's: the window's thread raises it again at the entry's turn.
        bool ended = false;  // written whole, or renamed
        try {
            switch (next.Work) {
                case TSlotWork::Write:
                    Write(job, source, buffer);
                    ended = job.Copy.File.has_value();
                    break;
                case TSlotWork::Commit: ended = Commit(index, job); break;
                case TSlotWork::Close:
                    if (test_hooks::BeforeRenamedClose) test_hooks::BeforeRenamedClose(index);
                    job.Copy.File.reset();
                    break;
                case TSlotWork::None: break;
            }
        } catch (...) {
            job.Error = std::current_exception();
            ended = false;
        }
        lock.lock();
        switch (next.Work) {
            case TSlotWork::Write:
                if (ended && ring_[next.Slot].State == TSlotState::Writing && test_hooks::WhenWrittenAhead) {
                    try {
                        test_hooks::WhenWrittenAhead(index);
                    } catch (...) {
                        job.Error = std::current_exception();
                        ended = false;
                    }
                }
                ring_.Wrote(next.Slot, ended);
                break;
            case TSlotWork::Commit: ring_.Committed(next.Slot, ended); break;
            case TSlotWork::Close: ring_.Closed(next.Slot); break;
            case TSlotWork::None: break;
        }
        if (ring_[next.Slot].State == TSlotState::Dropped) {
            // Dropped meanwhile: its file goes here, before the drop's wait is over.
            std::optional<TTempFile> file = std::move(job.Copy.File);
            job.Copy.File.reset();
            job.Error = nullptr;
            lock.unlock();
            file.reset();
            lock.lock();
            ring_.Freed(next.Slot);
        }
        work_.notify_all();
        changed_.notify_all();
    }
}
