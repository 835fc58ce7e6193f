// Which entries are written ahead of their turn, and when: the window's thread hands the entries
// after the one in hand to the workers (engine/entry_workers_win.h) and, at each entry's turn,
// takes back what they made of it.
//
// An entry is handed ahead only into a folder that an earlier entry's turn made and searched (the
// same folder however spelt: the check's keys compare them), and only with a block the check found
// whole. It may be committed ahead of its turn only when its turn can no longer fail: its turn
// then takes what was prepared when the entry was handed over and only reports it (label, log line,
// byte count), allocating nothing. An entry whose folder may be another one by its turn (the fonts
// folder is read from the registry at each turn), or whose folder holds what a killed run left,
// is written ahead but committed only at its turn, and holds every later commit until then.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/archive_view_win.h"
#include "engine/entry_copy_win.h"
#include "engine/entry_workers_win.h"
#include "engine/turn_report.h"

class TWriteAhead {
public:
    // installDir: what "%InstallDir%" stands for in this archive. prepare: what the turn of the entry at `index` tells should it be committed ahead, made when
    // it is handed over. pacing: as for the workers.
    // places: the entries' places, as many as were placed, for this installDir.
    TWriteAhead(const TArchiveView& archive, const std::vector<TEntryPlace>& places, const std::string& installDir,
                const TRandom& random, unsigned workers, std::size_t bufferSize,
                bool noteExisting, TWaitPacing& pacing,
                std::function<TTurnReport(std::size_t index, const TEntryCopy& entry)> prepare);

    // An entry's turn has made and searched the folder that `folderKey` names, and its temporary
    // files are created in `staging`: later entries of that folder may be handed ahead into it, to
    // be committed ahead of their turns when `commitAhead`.
    void FolderReady(const std::string& folderKey, const std::string& staging, bool commitAhead);

    // What the turn of the entry at `index` tells, when it was handed ahead to be committed ahead of
    // its turn: its turn takes it with TakeAhead, without making its folder. Nothing otherwise.
    const TTurnReport* HandedToCommitAhead(std::size_t index);

    struct TTaken {
        bool Committed = false;         // the worker replaced the target
        bool Existed = false;           // the target was there before (noted for a log)
        std::optional<TTempFile> File;  // the complete temporary file, not committed
        TEntryCopy Entry;               // as it was handed over (empty when it was not)
        TTurnReport Report;
    };
    // At the turn of an entry handed ahead to be committed ahead: the entry as a worker left it.
    // Waits and takes, allocating nothing. Raises again what was raised on the worker.
    TTaken TakeAhead(std::size_t index);
    // At the turn of any other entry, whose folder the turn has made and searched: the entry as a
    // worker left it, committed or its complete temporary file; nothing when the worker's write
    // failed, and the window's thread then writes it. Hands the following entries ahead meanwhile.
    // Raises again what was raised on the worker.
    TTaken Take(std::size_t index, const TEntryCopy& entry, std::string_view key);
    // Hands the entries after `current` ahead, as far as may be.
    void PostAhead(std::size_t current);
    // The window's thread has settled the entry: the next entry's commit may go ahead.
    void Settled(std::size_t index);
    // The extraction stops before the turns of the entries in flight: none is committed any more,
    // and `committed` tells of each one already committed.
    void Stop(const std::function<void(const TEntryJob& job)>& committed);

private:
    // A target the check decided about (skipped, or already holding the update) is passed over,
    // up to `end`: nothing of it is ever written, no slot is taken for it, and the commits after
    // it wait for its turn.
    void PassOverDecided(std::size_t end);
    void Post(TEntryCopy entry, std::size_t index, std::string_view key, bool commitAhead);
    // What a worker made of the entry at its turn.
    TTaken Settle(std::size_t index, TEntryWorkers::TDone done);

    const TArchiveView& archive_;
    const std::vector<TEntryPlace>& places_;
    std::string installDir_;
    std::function<TTurnReport(std::size_t index, const TEntryCopy& entry)> prepare_;
    // Each folder met at an entry's turn, by its key: where its files are staged, and whether they
    // may be committed ahead.
    struct TFolder {
        std::string Staging;
        bool CommitAhead = false;
    };
    std::unordered_map<std::string, TFolder> folders_;
    std::size_t nextToPost_ = 0;  // the first entry not handed to the workers
    // Last: ended first, so no worker outlives what it reads.
    TEntryWorkers workers_;
};
