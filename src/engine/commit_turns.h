// Whose turn it is to replace a target: the rules by which the entries written ahead of their
// turn are committed, strictly in table order. No threads here: the workers ask and tell under
// their lock (engine/entry_workers_win.h), and a native test plays sequences of steps.
//
// An entry is committed only when every entry before it is committed or settled by the window's
// thread, when its file is complete, and when it may be committed ahead of its turn or its turn
// has come. A commit that is refused holds every later one until the window's thread settles that
// entry (asked, written in place, skipped). A renamed file stays open until it is closed, and an
// entry that names the same target waits for that close, so that its rename is not refused.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

class TCommitTurns {
public:
    // The entry has been handed to the workers; entries are posted in table order. commitAhead:
    // it may be committed before its turn on the window's thread; otherwise only once AllowThrough
    // names it. After Dropped, the first entry posted is the next to commit. The only step that
    // allocates: the others are taken by the workers where an allocation could not be the entry's.
    void Posted(std::size_t index, const std::string& target, bool commitAhead);
    // Its temporary file is complete.
    void Written(std::size_t index);
    // The window's thread has reached the entry's turn.
    void AllowThrough(std::size_t index);
    // The entry to commit now, if any; it is being committed until Committed or Refused.
    std::optional<std::size_t> TakeNext();
    // Renamed over its target: the next entry's turn comes, but the file is open until Closed.
    void Committed(std::size_t index);
    void Closed(std::size_t index);
    // Not renamed (the target is held or read-only): handed back to the window's thread.
    void Refused(std::size_t index);
    // The window's thread has settled the entry (committed it itself, or the user skipped it).
    void Settled(std::size_t index);
    // Every entry in flight is dropped: none of them is committed. Files still open stay so.
    void Dropped();

private:
    enum class TState { Posted, Written, Committing, Open };
    struct TPosted {
        std::string Target;
        bool CommitAhead = false;
        TState State = TState::Posted;
    };
    // Handed ahead and not yet settled: waiting, being committed, or renamed and not yet closed.
    std::map<std::size_t, TPosted> posted_;
    bool committing_ = false;
    std::size_t next_ = 0;        // the entry whose commit is next
    std::size_t allowedEnd_ = 0;  // entries before this one have had their turn begin
    bool restart_ = false;        // set by a drop: the next entry posted is the next to commit
};
