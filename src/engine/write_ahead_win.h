// Which entries are written ahead of their turn, and when: the window's thread hands the entries
// after the one in hand to the workers (engine/entry_workers_win.h) and, at each entry's turn,
// takes back what they made of it.
//
// An entry is handed ahead only into a folder that an earlier entry's turn expanded, made and
// searched, and only with a block the check found whole. It may be committed ahead of its turn
// only when its turn can no longer fail: its turn then takes the folder it was handed with and
// neither expands nor makes it again, and only reports (label, log, byte count). An entry whose
// folder may be another one by its turn (the fonts folder is read from the registry at each turn)
// is written ahead but committed only at its turn, and holds every later commit until then.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/archive_view_win.h"
#include "engine/entry_copy_win.h"
#include "engine/entry_workers_win.h"

class TWriteAhead {
public:
    // installDir: what "%InstallDir%" stands for in this archive. whileWaiting: as for the workers.
    TWriteAhead(const TArchiveView& archive, const std::string& installDir, const TRandom& random, unsigned workers,
                std::size_t bufferSize, bool noteExisting, std::function<void()> whileWaiting);

    // The folder the entry was handed ahead with to be committed ahead of its turn; nothing when
    // its turn must expand and make its folder itself.
    std::optional<std::string> CommittedAheadFolder(std::size_t index) const;
    // The entry's turn has expanded its stored folder part to `folder`, made it and searched it,
    // and its temporary files are created in `staging`: later entries of that folder part may be
    // handed ahead into it.
    void FolderReady(const std::string& storedFolder, const std::string& folder, const std::string& staging);

    struct TTaken {
        bool Committed = false;         // the worker replaced the target
        bool Existed = false;           // the target was there before (noted for a log)
        std::optional<TTempFile> File;  // the complete temporary file, not committed
    };
    // At the entry's turn: the entry as a worker left it, committed or its complete temporary file;
    // nothing when the worker's write failed, and the window's thread then writes it. Hands the
    // following entries ahead meanwhile. Raises again what was raised on the worker.
    TTaken Take(std::size_t index, const TEntryCopy& entry, const TCopyPacing& pacing);
    // The window's thread has settled the entry: the next entry's commit may go ahead.
    void Settled(std::size_t index);

private:
    bool MayCommitAhead(const std::string& storedFolder) const;
    void Post(TEntryCopy entry, std::size_t index, const std::string& storedFolder);
    void PostAhead(std::size_t current);

    const TArchiveView& archive_;
    std::string installDir_;
    // Each stored folder part met at an entry's turn, as it was expanded then, and its staging place.
    struct TFolder {
        std::string Folder;
        std::string Staging;
    };
    std::unordered_map<std::string, TFolder> folders_;
    // The entries handed ahead to be committed ahead of their turn, with their folders.
    std::unordered_map<std::size_t, std::string> committedAhead_;
    std::size_t nextToPost_ = 0;  // the first entry not handed to the workers
    // Last: ended first, so no worker outlives what it reads.
    TEntryWorkers workers_;
};
