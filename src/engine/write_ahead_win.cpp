#include "engine/write_ahead_win.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "global/path_text.h"
#include "global/shell_folders_win.h"

TWriteAhead::TWriteAhead(const TArchiveView& archive, const std::string& installDir, const TRandom& random,
                         unsigned workers, std::size_t bufferSize, bool noteExisting, std::function<void()> whileWaiting)
    : archive_(archive),
      installDir_(installDir),
      workers_(BytesOf(archive), random, workers, bufferSize, noteExisting, std::move(whileWaiting)) {}

std::optional<std::string> TWriteAhead::CommittedAheadFolder(std::size_t index) const {
    const auto entry = committedAhead_.find(index);
    if (entry == committedAhead_.end()) return std::nullopt;
    return entry->second;
}

void TWriteAhead::FolderReady(const std::string& storedFolder, const std::string& folder,
                              const std::string& staging) {
    folders_.insert_or_assign(storedFolder, TFolder{folder, staging});
}

bool TWriteAhead::MayCommitAhead(const std::string& storedFolder) const {
    return !ExpansionMayChange(storedFolder, installDir_);
}

void TWriteAhead::Post(TEntryCopy entry, std::size_t index, const std::string& storedFolder) {
    const bool ahead = MayCommitAhead(storedFolder);
    if (ahead) committedAhead_.insert_or_assign(index, entry.Folder);
    workers_.Post(std::move(entry), index, ahead);
    ++nextToPost_;
}

TWriteAhead::TTaken TWriteAhead::Take(std::size_t index, const TEntryCopy& entry, const TCopyPacing& pacing) {
    committedAhead_.erase(index);
    // Written ahead into a folder that is no longer this entry's (the fonts folder changed in the
    // registry meanwhile): the entries behind it may be too. Nothing of them was committed: an
    // entry of such a folder holds every later commit until its turn.
    if (workers_.InFlight() > 0 && workers_.Oldest().Folder != entry.Folder) {
        workers_.DropAll();
        committedAhead_.clear();
        nextToPost_ = index;
    }
    if (nextToPost_ == index) {
        // At its turn: its steps that could fail are behind it.
        workers_.Post(entry, index, true);
        ++nextToPost_;
    }
    workers_.AllowCommitsThrough(index);
    PostAhead(index);
    TEntryWorkers::TDone done = workers_.TakeOldest(pacing);
    if (done.Error) std::rethrow_exception(done.Error);
    if (done.Committed) return {true, done.Existed, std::nullopt};
    if (done.Copy.Result == TEntryCopyResult::Written) return {false, false, std::move(done.Copy.File)};
    // What failed ahead of the entry's turn (a full disk) may have passed since, and the entries
    // written behind it may have taken the room it needed: they are dropped, and the entry is
    // written again now, as if no worker had gone ahead. Only a failure then is asked about.
    workers_.DropAll();
    committedAhead_.clear();
    nextToPost_ = index + 1;
    return {};
}

void TWriteAhead::Settled(std::size_t index) { workers_.Settled(index); }

void TWriteAhead::PostAhead(std::size_t current) {
    const TArchiveCheck& check = archive_.Check;
    const std::size_t end = std::min(check.Table.Items.size(), current + kMaxEntriesInFlight);
    while (nextToPost_ < end) {
        // A target the check decided about (skipped, or already holding the update) is passed
        // over: nothing of it is ever written, and the commits after it wait for its turn.
        if (PlanOf(archive_, nextToPost_) != TTargetPlan::Write) {
            ++nextToPost_;
            continue;
        }
        const TBlockCheck& block = check.Blocks[nextToPost_];
        if (block.Problem != TBlockProblem::None) return;
        const TSplitPath stored = SplitFilePath(check.Table.Items[nextToPost_].Name);
        const auto folder = folders_.find(stored.Folder);
        if (folder == folders_.end()) return;
        Post(TEntryCopy{folder->second.Folder, folder->second.Staging, stored.Name,
                        check.Table.Items[nextToPost_].Offset, block.Length},
             nextToPost_, stored.Folder);
    }
}
