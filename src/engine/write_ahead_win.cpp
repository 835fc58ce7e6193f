#include "engine/write_ahead_win.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "global/path_text.h"
#include "global/shell_folders_win.h"

TWriteAhead::TWriteAhead(const TArchiveView& archive, const std::vector<TEntryPlace>& places,
                         const std::string& installDir, const TRandom& random, unsigned workers, std::size_t bufferSize,
                         bool noteExisting, TWaitPacing& pacing,
                         std::function<TTurnReport(std::size_t index, const TEntryCopy& entry)> prepare)
    : archive_(archive),
      places_(places),
      installDir_(installDir),
      prepare_(std::move(prepare)),
      workers_(BytesOf(archive), random, workers, bufferSize, noteExisting, pacing) {}

void TWriteAhead::FolderReady(const std::string& folderKey, const std::string& staging, bool commitAhead) {
    folders_.insert_or_assign(folderKey, TFolder{staging, commitAhead});
}

const TTurnReport* TWriteAhead::HandedToCommitAhead(std::size_t index) {
    const std::optional<TEntryWorkers::TOldest> oldest = workers_.Oldest();
    return oldest && oldest->Index == index && oldest->CommitAhead ? oldest->Report : nullptr;
}

void TWriteAhead::Post(TEntryCopy entry, std::size_t index, std::string_view key, bool commitAhead) {
    TTurnReport report = prepare_(index, entry);
    workers_.Post(std::move(entry), std::move(report), index, key, commitAhead);
    ++nextToPost_;
}

TWriteAhead::TTaken TWriteAhead::TakeAhead(std::size_t index) { return Settle(index, workers_.TakeOldest(index)); }

TWriteAhead::TTaken TWriteAhead::Take(std::size_t index, const TEntryCopy& entry, std::string_view key) {
    // Written ahead into a folder that is no longer this entry's (the fonts folder changed in the
    // registry meanwhile): the entries behind it may be too. Nothing of them was committed: an
    // entry of such a folder holds every later commit until its turn.
    if (const auto oldest = workers_.Oldest(); oldest && oldest->Folder != entry.Folder) {
        workers_.DropAll();
        nextToPost_ = index;
    }
    // The entries the check decided about before this one were passed over, posted or not.
    PassOverDecided(index);
    // At its turn: its steps that could fail are behind it. A post waits for a free slot.
    if (nextToPost_ == index) Post(entry, index, key, true);
    workers_.AllowCommitsThrough(index);
    PostAhead(index);
    return Settle(index, workers_.TakeOldest(index));
}

TWriteAhead::TTaken TWriteAhead::Settle(std::size_t index, TEntryWorkers::TDone done) {
    if (done.Error) std::rethrow_exception(done.Error);
    TTaken taken{done.Committed, done.Existed, std::nullopt, std::move(done.Entry), std::move(done.Report)};
    if (done.Committed) return taken;
    if (done.Copy.Result == TEntryCopyResult::Written) {
        taken.File = std::move(done.Copy.File);
        return taken;
    }
    // What failed ahead of the entry's turn (a full disk) may have passed since, and the entries
    // written behind it may have taken the room it needed: they are dropped, and the entry is
    // written again now, as if no worker had gone ahead. Only a failure then is asked about.
    workers_.DropAll();
    nextToPost_ = index + 1;
    return taken;
}

void TWriteAhead::Settled(std::size_t index) { workers_.Settled(index); }

void TWriteAhead::Stop(const std::function<void(const TEntryJob& job)>& committed) { workers_.DropAll(committed); }

void TWriteAhead::PostAhead(std::size_t current) {
    const TArchiveCheck& check = archive_.Check;
    const std::size_t end = std::min({check.Table.Items.size(), places_.size(), current + kMaxEntriesInFlight});
    for (PassOverDecided(end); nextToPost_ < end && workers_.MayPost(); PassOverDecided(end)) {
        const TBlockCheck& block = check.Blocks[nextToPost_];
        if (block.Problem != TBlockProblem::None) return;
        const TEntryPlace& place = places_[nextToPost_];
        const auto folder = folders_.find(place.FolderKey);
        if (folder == folders_.end()) return;
        const TSplitPath stored = SplitFilePath(check.Table.Items[nextToPost_].Name);
        // An entry whose own spelling of the folder may expand otherwise by its turn makes it again there.
        const bool ahead = folder->second.CommitAhead && !ExpansionMayChange(stored.Folder, installDir_);
        Post(TEntryCopy{place.Folder, folder->second.Staging, stored.Name, check.Table.Items[nextToPost_].Offset,
                        block.Length},
             nextToPost_, place.TargetKey, ahead);
    }
}

void TWriteAhead::PassOverDecided(std::size_t end) {
    while (nextToPost_ < end && PlanOf(archive_, nextToPost_) != TTargetPlan::Write) ++nextToPost_;
}
