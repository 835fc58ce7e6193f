// The entries in flight between the window's thread and the workers: a fixed ring of slots, taken
// once when an archive's extraction begins, each holding one entry's data and exactly one state.
// These rules are the only code that moves a slot from one state to another. No threads and no
// lock here: the workers and the window's thread ask and tell under their lock
// (engine/entry_workers_win.h), and a native test plays sequences of steps.
//
// Entries are posted in table order, into the slot after the last one posted, and taken back by
// the window's thread in that order. An entry is committed only when every entry before it is
// committed or settled by the window's thread, when its file is complete, and when it may be
// committed ahead of its turn or its turn has come; one commit at a time. A commit that is refused
// holds every later one until the window's thread settles that entry (asked, written in place,
// skipped). A renamed file stays open until a worker closes it, and an entry with the same target
// key waits for that close, so that its rename is not refused. A worker asks for its next job
// under the lock (a commit whose turn came, else a close, else a file to write), does it unlocked,
// and tells how it ended.
#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TSlotState : std::uint8_t {
    Free,        // holds no entry
    Posted,      // its file is to be written
    Writing,     // a worker writes its file
    Written,     // its file is complete and waits for its turn to be committed
    Committing,  // a worker renames its file over its target
    Open,        // renamed over its target; its file is still open
    Closing,     // a worker closes its renamed file
    Done,        // renamed over its target and closed
    Failed,      // its write failed: handed back to the window's thread as it stands
    Refused,     // its rename was refused: handed back to the window's thread with its file
    Dropped,     // dropped while a worker holds it; free once the worker has let go of its data
};

enum class TSlotWork : std::uint8_t { None, Write, Commit, Close };

struct TSlotJob {
    TSlotWork Work = TSlotWork::None;
    std::size_t Slot = 0;
};

template <class TData>
class TEntryRing {
public:
    struct TSlot {
        TSlotState State = TSlotState::Free;
        std::size_t Index = 0;     // the entry's place in the table
        std::uint64_t Position = 0;  // its place among the entries posted
        bool CommitAhead = false;
        std::string Key;  // its target as Windows compares it
        TData Data;
    };

    explicit TEntryRing(std::size_t capacity) : slots_(capacity) {}
    TEntryRing(const TEntryRing&) = delete;
    TEntryRing& operator=(const TEntryRing&) = delete;

    TSlot& operator[](std::size_t slot) { return slots_[slot]; }
    const TSlot& operator[](std::size_t slot) const { return slots_[slot]; }

    // The window's thread.

    // The next slot is free: an entry may be posted.
    bool MayPost() const { return slots_[SlotOf(posted_)].State == TSlotState::Free; }
    // The entry, in table order after every entry posted before; commitAhead: it may be committed
    // before its turn, otherwise only once AllowThrough names it. After a drop, the first entry
    // posted is the next to commit. Only MayPost; the key's copy may allocate.
    std::size_t Post(std::size_t index, std::string_view key, bool commitAhead) {
        if (restart_) {
            next_ = index;
            restart_ = false;
        }
        const std::size_t slot = SlotOf(posted_);
        TSlot& entry = slots_[slot];
        entry.Key.assign(key);
        entry.Index = index;
        entry.Position = posted_++;
        entry.CommitAhead = commitAhead;
        entry.State = TSlotState::Posted;
        return slot;
    }
    // The window's thread has reached the entry's turn.
    void AllowThrough(std::size_t index) { allowedEnd_ = std::max(allowedEnd_, index + 1); }
    // The window's thread has settled the entry (committed it itself, or the user skipped it).
    void Settled(std::size_t index) { next_ = std::max(next_, index + 1); }
    // Posted and not yet taken back.
    std::size_t InFlight() const { return static_cast<std::size_t>(posted_ - taken_); }
    // The oldest entry not yet taken back; only while InFlight.
    std::size_t Oldest() const { return SlotOf(taken_); }
    // The entry at `index` is the oldest one not yet taken back: the only slot its turn may take.
    // Otherwise the slot there holds another entry's data, or none.
    bool OldestIs(std::size_t index) const {
        return InFlight() > 0 && slots_[Oldest()].Index == index && slots_[Oldest()].State != TSlotState::Free;
    }
    // The oldest entry may be taken back: committed, refused, or its write failed.
    bool OldestReady() const {
        switch (slots_[Oldest()].State) {
            case TSlotState::Open:
            case TSlotState::Closing:
            case TSlotState::Done:
            case TSlotState::Failed:
            case TSlotState::Refused: return true;
            default: return false;
        }
    }
    // The window's thread has taken the oldest entry's data back: its slot is free, or, while its
    // renamed file is open, once a worker has closed that.
    void Taken() {
        TSlot& entry = slots_[Oldest()];
        if (entry.State == TSlotState::Done || entry.State == TSlotState::Failed || entry.State == TSlotState::Refused)
            entry.State = TSlotState::Free;
        ++taken_;
    }
    // No commit begins any more until the next drop; one under way ends as it ends.
    void Halt() { halted_ = true; }
    bool Committing() const { return Any(TSlotState::Committing); }
    // Calls `report` for each entry posted and not taken back whose file was renamed over its
    // target: a run that stops before their turns still tells of them.
    void ForEachCommittedUntaken(const std::function<void(TSlot&)>& report) {
        for (std::uint64_t position = taken_; position < posted_; ++position) {
            TSlot& entry = slots_[SlotOf(position)];
            if (entry.State == TSlotState::Open || entry.State == TSlotState::Closing || entry.State == TSlotState::Done)
                report(entry);
        }
    }
    // Every entry not taken back is dropped: none of them is committed from now on. `release` lets
    // go of the data of each one that no worker holds, whose slot is then free; a worker lets go of
    // the others (Freed). Renamed files still open stay so until a worker closes them.
    void Drop(const std::function<void(TData&)>& release) {
        for (std::uint64_t position = taken_; position < posted_; ++position) {
            TSlot& entry = slots_[SlotOf(position)];
            switch (entry.State) {
                case TSlotState::Posted:
                case TSlotState::Written:
                case TSlotState::Done:
                case TSlotState::Failed:
                case TSlotState::Refused:
                    release(entry.Data);
                    entry.State = TSlotState::Free;
                    break;
                case TSlotState::Writing:
                case TSlotState::Committing: entry.State = TSlotState::Dropped; break;
                default: break;
            }
        }
        taken_ = posted_;
        restart_ = true;
        halted_ = false;
    }
    // No worker holds an entry, and every renamed file is closed.
    bool Idle() const {
        for (const TSlot& entry : slots_) {
            switch (entry.State) {
                case TSlotState::Writing:
                case TSlotState::Committing:
                case TSlotState::Open:
                case TSlotState::Closing:
                case TSlotState::Dropped: return false;
                default: break;
            }
        }
        return true;
    }

    // The workers.

    // The job to do now, its slot moved to the state of that work: the next entry's commit when
    // its turn has come, else the close of the oldest renamed file, else the oldest file to write.
    TSlotJob Next() {
        if (const std::optional<std::size_t> slot = NextCommit()) {
            slots_[*slot].State = TSlotState::Committing;
            return {TSlotWork::Commit, *slot};
        }
        if (const std::optional<std::size_t> slot = OldestIn(TSlotState::Open, 0)) {
            slots_[*slot].State = TSlotState::Closing;
            return {TSlotWork::Close, *slot};
        }
        if (const std::optional<std::size_t> slot = OldestIn(TSlotState::Posted, taken_)) {
            slots_[*slot].State = TSlotState::Writing;
            return {TSlotWork::Write, *slot};
        }
        return {};
    }
    // The file is complete (or not: its write failed, and the entry is done). A dropped entry stays
    // dropped until its worker has let go of it.
    void Wrote(std::size_t slot, bool complete) {
        TSlot& entry = slots_[slot];
        if (entry.State == TSlotState::Writing) entry.State = complete ? TSlotState::Written : TSlotState::Failed;
    }
    // The rename is done, or refused. A file renamed is open however the entry was dropped meanwhile.
    void Committed(std::size_t slot, bool renamed) {
        TSlot& entry = slots_[slot];
        if (renamed) {
            entry.State = TSlotState::Open;
            next_ = std::max(next_, entry.Index + 1);
        } else if (entry.State == TSlotState::Committing) {
            entry.State = TSlotState::Refused;
        }
    }
    // The renamed file is closed: the entry is done, and its slot free once it has been taken back.
    void Closed(std::size_t slot) {
        TSlot& entry = slots_[slot];
        entry.State = entry.Position < taken_ ? TSlotState::Free : TSlotState::Done;
    }
    // The worker has let go of a dropped entry's data.
    void Freed(std::size_t slot) { slots_[slot].State = TSlotState::Free; }

private:
    std::size_t SlotOf(std::uint64_t position) const { return static_cast<std::size_t>(position % slots_.size()); }

    bool Any(TSlotState state) const {
        for (const TSlot& entry : slots_)
            if (entry.State == state) return true;
        return false;
    }

    // The slot in `state` posted first, from `from` on.
    std::optional<std::size_t> OldestIn(TSlotState state, std::uint64_t from) const {
        std::optional<std::size_t> oldest;
        for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
            const TSlot& entry = slots_[slot];
            if (entry.State == state && entry.Position >= from &&
                (!oldest || entry.Position < slots_[*oldest].Position))
                oldest = slot;
        }
        return oldest;
    }

    std::optional<std::size_t> NextCommit() const {
        if (halted_ || Committing()) return std::nullopt;
        for (std::uint64_t position = taken_; position < posted_; ++position) {
            const std::size_t slot = SlotOf(position);
            const TSlot& entry = slots_[slot];
            if (entry.Index != next_ || entry.State == TSlotState::Free || entry.State == TSlotState::Dropped) continue;
            if (entry.State != TSlotState::Written || !(entry.CommitAhead || next_ < allowedEnd_)) return std::nullopt;
            // A file renamed over the same target and still open would refuse this rename.
            for (const TSlot& other : slots_)
                if ((other.State == TSlotState::Open || other.State == TSlotState::Closing) && other.Key == entry.Key)
                    return std::nullopt;
            return slot;
        }
        return std::nullopt;
    }

    std::vector<TSlot> slots_;
    std::uint64_t posted_ = 0;  // the position of the next entry posted
    std::uint64_t taken_ = 0;   // the position of the oldest entry not taken back
    std::size_t next_ = 0;        // the entry whose commit is next
    std::size_t allowedEnd_ = 0;  // entries before this one have had their turn begin
    bool restart_ = false;        // set by a drop: the next entry posted is the next to commit
    bool halted_ = false;
};
