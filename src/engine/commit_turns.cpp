/*
 * Keeps the entries in flight in one map and a cursor, next_, that names the sole candidate for a
 * commit. An entry normally passes through Posted, Written, TakeNext, Committed and Closed.
 * Refused erases the entry but leaves the cursor on it, so TakeNext finds nothing until Settled
 * moves on.
 */
#include "engine/commit_turns.h"

#include <algorithm>

void TCommitTurns::Posted(std::size_t index, const std::string& target, bool commitAhead) {
    if (restart_) {
        next_ = index;
        restart_ = false;
    }
    posted_.insert_or_assign(index, TPosted{target, commitAhead, TState::Posted});
}

void TCommitTurns::Written(std::size_t index) {
    const auto entry = posted_.find(index);
    // A drop may have erased the entry while its file was being written; the late report then
    // finds nothing to change.
    if (entry != posted_.end() && entry->second.State == TState::Posted) entry->second.State = TState::Written;
}

// AllowThrough(4) sets the end to 5, so entries 0 to 4 pass the test in TakeNext.
void TCommitTurns::AllowThrough(std::size_t index) { allowedEnd_ = std::max(allowedEnd_, index + 1); }

std::optional<std::size_t> TCommitTurns::TakeNext() {
    if (committing_) return std::nullopt;
    const auto entry = posted_.find(next_);
    if (entry == posted_.end()) return std::nullopt;
    TPosted& posted = entry->second;
    if (posted.State != TState::Written || !(posted.CommitAhead || next_ < allowedEnd_)) return std::nullopt;
    // A file renamed over the same target and still open would refuse this rename.
    for (const auto& [index, other] : posted_)
        if (other.State == TState::Open && other.Target == posted.Target) return std::nullopt;
    posted.State = TState::Committing;
    committing_ = true;
    return next_;
}

void TCommitTurns::Committed(std::size_t index) {
    const auto entry = posted_.find(index);
    if (entry != posted_.end()) entry->second.State = TState::Open;
    committing_ = false;
    next_ = std::max(next_, index + 1);
}

void TCommitTurns::Closed(std::size_t index) { posted_.erase(index); }

void TCommitTurns::Refused(std::size_t index) {
    posted_.erase(index);
    committing_ = false;
}

void TCommitTurns::Settled(std::size_t index) { next_ = std::max(next_, index + 1); }

void TCommitTurns::Dropped() {
    // An entry in Committing stays, and committing_ with it, until its rename is reported.
    std::erase_if(posted_, [](const auto& entry) {
        return entry.second.State == TState::Posted || entry.second.State == TState::Written;
    });
    restart_ = true;
}
