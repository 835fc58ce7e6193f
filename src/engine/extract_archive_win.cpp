#include "engine/extract_archive_win.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/archive_format.h"
#include "engine/archive_view_win.h"
#include "engine/byte_counts.h"
#include "engine/commit_target_win.h"
#include "engine/entry_copy_win.h"
#include "engine/entry_workers_win.h"
#include "engine/turn_report.h"
#include "engine/write_ahead_win.h"
#include "engine/file_stream_win.h"
#include "engine/in_place_writer_win.h"
#include "engine/leftovers_win.h"
#include "engine/staging_records_win.h"
#include "engine/staging_win.h"
#include "engine/run_log.h"
#include "engine/test_hooks_win.h"
#include "global/folders_win.h"
#include "global/dialog_buttons.h"
#include "global/long_path_win.h"
#include "global/path_text.h"
#include "global/shell_folders_win.h"
#include "global/ui_texts.h"

namespace {

enum class TWriteOutcome { Written, WrittenInPlace, Skipped, ReadFailed, Aborted };

// Milliseconds of a monotonic clock finer than the system tick (16 ms steps would let a 50 ms pace
// stretch to 64).
std::uint64_t TickCount() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// The window's thread takes each entry in table order: its folder, its label, the question about
// it, the byte count. With workers, the entries' data is written ahead of their turn and
// committed in table order (engine/write_ahead_win.h); an extraction that ends early drops what
// was written ahead, and tells of what was committed ahead of turns it never reached.
class TExtraction {
public:
    TExtraction(const TArchiveView& archive, TMessages& messages, TRunContext& run, IExtractHost& host)
        : archive_(archive),
          source_(BytesOf(archive)),
          messages_(messages),
          run_(run),
          host_(host),
          buffer_(test_hooks::CopyBufferSize ? test_hooks::CopyBufferSize() : kCopyBufferSize),
          inPlace_(buffer_, TCopyPacing{Clock(), kProcessMessagesIntervalMs, [this](std::int64_t) { HandleMessages(); }},
                   random_),
          staging_(random_, run.Log),
          places_(archive.PlacedFor == run.InstallDir ? archive.Places : ownPlaces_) {
        pacing_.Clock = Clock();
        pacing_.IntervalMs = kProcessMessagesIntervalMs;
        pacing_.OnTick = [this](std::int64_t copied) {
            host_.SetGaugePosition(ScaleForGauge(run_.DoneBytes + copied, run_.TotalBytes));
            HandleMessages();
        };
        // The check placed the entries for the installation folder of its time; the user may have
        // chosen another one since.
        if (archive.PlacedFor != run.InstallDir) {
            TArchiveView placed;
            placed.Check.Table.Items = archive.Check.Table.Items;
            PlaceViewEntries(placed, run.InstallDir);
            ownPlaces_ = std::move(placed.Places);
        }
        // What the run has done once each entry is: its turn, committed ahead, only reads it.
        const auto& blocks = archive.Check.Blocks;
        doneAfter_.reserve(blocks.size());
        std::int64_t done = run_.DoneBytes;
        for (std::size_t i = 0; i < archive.Check.Table.Items.size() && i < blocks.size(); ++i)
            doneAfter_.push_back(done += blocks[i].Length);
        const unsigned workers = test_hooks::EntryWorkers ? test_hooks::EntryWorkers() : kEntryWorkers;
        if (workers > 0) {
            waitPacing_.Clock = pacing_.Clock;
            waitPacing_.OnTick = pacing_.OnTick;
            waitPacing_.LastHandled = waitPacing_.Clock();
            ahead_.emplace(archive, places_, run.InstallDir, random_, workers,
                           test_hooks::CopyBufferSize ? test_hooks::CopyBufferSize() : kWorkerBufferSize,
                           run.Log != nullptr, waitPacing_,
                           [](std::size_t, const TEntryCopy& entry) { return Prepare(entry); });
        }
    }

    // False when the call ends without the end-of-archive wait.
    bool ExtractAll() {
        const TArchiveCheck& check = archive_.Check;
        if (check.Table.Refused()) {
            Fail(texts::ArchiveFormatError(archive_.Path));
            return true;
        }
        // An exception raised while an entry is handled passes to ExtractArchive, which stores
        // its message: the entries after it are not extracted and the wait is skipped.
        for (std::size_t i = 0; i < check.Table.Items.size(); ++i) {
            if (!ExtractEntry(i)) return false;
        }
        return true;
    }

    // Everything queued is handled before the run decides whether to begin the next archive, so
    // that an abort confirmed until now is seen.
    void WaitWhilePaused() {
        host_.ProcessQueuedMessages();
        while (host_.Paused()) {
            Sleep(1);
            HandleMessages();
        }
    }

    // The extraction ends, however it ends: nothing more is committed, and each entry committed
    // ahead of a turn that never came has its line in the log, in table order.
    void Stop() noexcept {
        if (!ahead_) return;
        try {
            ahead_->Stop([this](const TEntryJob& job) noexcept { LogCommitted(job.Report, job.Existed); });
        } catch (...) {
            // The workers' destructor drops what is left.
        }
    }

private:
    static std::function<std::uint64_t()> Clock() {
        return test_hooks::ExtractionClock ? test_hooks::ExtractionClock : std::function<std::uint64_t()>(&TickCount);
    }

    // Every handling of the window's messages: a wait for the workers counts its 50 ms from here.
    void HandleMessages() {
        host_.ProcessMessages();
        if (ahead_) waitPacing_.LastHandled = waitPacing_.Clock();
    }

    void Fail(const std::string& text) {
        if (messages_.Error.empty()) messages_.Error = text;
    }

    void Report(const std::string& target, TEntryAction action) {
        if (run_.Log) run_.Log->Entry(target, action);
    }

    // The line of an entry committed ahead: the log's own write, which allocates nothing; a log
    // that fails has nothing to stop, the target is replaced either way.
    void LogCommitted(const TTurnReport& report, bool existed) noexcept {
        try {
            Report(report.Target, existed ? TEntryAction::Replaced : TEntryAction::Created);
        } catch (...) {
        }
    }

    // Made on the window's thread when an entry is handed to the workers.
    static TTurnReport Prepare(const TEntryCopy& entry) {
        return TTurnReport{texts::FileLabel(entry.Name), entry.Folder + "\\" + entry.Name};
    }

    static TEntryAction ActionOf(TWriteOutcome outcome, bool existed) {
        switch (outcome) {
            case TWriteOutcome::Written: return existed ? TEntryAction::Replaced : TEntryAction::Created;
            case TWriteOutcome::WrittenInPlace: return TEntryAction::WrittenInPlace;
            case TWriteOutcome::Skipped: return TEntryAction::Skipped;
            case TWriteOutcome::ReadFailed:
            case TWriteOutcome::Aborted: break;
        }
        return TEntryAction::Failed;
    }

    // The entry's place as the check found it; the fonts folder, read from the registry at each
    // turn, and an extraction without a check, place it here.
    TEntryPlace PlaceAtTurn(std::size_t index, const TSplitPath& stored) const {
        const bool placed = index < places_.size();
        if (placed && !ExpansionMayChange(stored.Folder, run_.InstallDir)) return places_[index];
        const std::string folder = ExpandPathMacros(stored.Folder, run_.InstallDir);
        if (placed && folder == places_[index].Folder) return places_[index];
        return PlaceOfEntry(folder, stored.Name);
    }

    // The entry's folder, made and searched at this turn; false when it stops the call.
    bool PrepareFolder(std::size_t index, const TSplitPath& stored, const TEntryPlace& place, TEntryTarget& target) {
        target.Folder = place.Folder;
        target.Path = target.Folder + "\\" + stored.Name;
        // Entries mostly come folder by folder: one made or found for the entry before is not
        // looked at again (a write into it that fails is asked about, and Retry makes it again).
        if (place.FolderKey != lastFolder_) {
            if (!ForceDirectoriesQuiet(target.Folder)) {
                Fail(texts::FolderCreateError(target.Folder));
                Report(target.Path, TEntryAction::Failed);
                return false;
            }
            lastFolder_ = place.FolderKey;
        }
        // The length was read before any file was touched, so a bad offset loses nothing. A block
        // that the archive does not hold whole is a read failure before the target is asked about:
        // otherwise a target that cannot be written, skipped by the user, would hide the damage and
        // count a length the archive never had. A run has stopped on such a block before its first
        // write; a single extraction stops here.
        if (archive_.Check.Blocks[index].Problem != TBlockProblem::None) {
            Fail(texts::ArchiveEntryReadError(archive_.Path, target.Path));
            Report(target.Path, TEntryAction::Failed);
            return false;
        }
        // Searched before anything of this extraction is written there, so that what the search
        // finds is a killed run's, never a file a worker is writing now. A folder where a killed
        // run left files has them removed at each entry's turn: no entry of it is committed ahead.
        const bool leftovers = leftovers_.ScanOnce(target.Folder, place.FolderKey);
        // A target the check decided about (skipped, or holding the update already) gets no
        // staging folder for its own sake.
        if (ahead_ && PlanOf(archive_, index) == TTargetPlan::Write) {
            ahead_->FolderReady(place.FolderKey, staging_.PlaceFor(target.Folder, place.FolderKey),
                                !leftovers && !ExpansionMayChange(stored.Folder, run_.InstallDir));
        }
        return true;
    }

    bool ExtractEntry(std::size_t index) {
        if (test_hooks::BeforeEntry) test_hooks::BeforeEntry(index, [this] { HandleMessages(); });
        if (const TTurnReport* report = ahead_ ? ahead_->HandedToCommitAhead(index) : nullptr) {
            // The label while the worker may still be writing it; the host keeps room for any label.
            host_.SetFileNameCaption(report->Label);
            return TakeAheadTurn(index);
        }
        const TFileItem& item = archive_.Check.Table.Items[index];
        const TSplitPath stored = SplitFilePath(item.Name);
        host_.SetFileNameCaption(texts::FileLabel(stored.Name));
        const TEntryPlace place = PlaceAtTurn(index, stored);
        TEntryTarget target;
        target.Name = stored.Name;
        if (!PrepareFolder(index, stored, place, target)) return false;
        target.WidePath = WidePath(target.Path);
        // Decided before the first write about a target in use: nothing to write at its turn.
        if (const TTargetPlan plan = PlanOf(archive_, index); plan != TTargetPlan::Write) {
            Report(target.Path, plan == TTargetPlan::Skip ? TEntryAction::Skipped : TEntryAction::Unchanged);
            if (plan == TTargetPlan::Skip) messages_.Skipped = true;
            Done(index);
            return true;
        }
        const TEntryCopy entry{target.Folder, staging_.PlaceFor(target.Folder, place.FolderKey), target.Name,
                               item.Offset, archive_.Check.Blocks[index].Length};
        TWriteAhead::TTaken ahead = ahead_ ? ahead_->Take(index, entry, place.TargetKey) : TWriteAhead::TTaken{};
        return Finish(index, place.FolderKey, target, entry, std::move(ahead));
    }

    // The turn of an entry handed ahead to be committed ahead: committed, it only tells what was
    // prepared when it was handed over, and nothing on that way can fail; refused or failed, it is
    // written here as any entry, into the folder it was handed with.
    bool TakeAheadTurn(std::size_t index) {
        TWriteAhead::TTaken taken = ahead_->TakeAhead(index);
        if (taken.Committed) {
            LogCommitted(taken.Report, taken.Existed);
            Done(index);
            ahead_->PostAhead(index);
            return true;
        }
        // Refused: the entries behind it are written while the user is asked about it.
        if (taken.File) ahead_->PostAhead(index);
        TEntryTarget target{taken.Entry.Folder, taken.Entry.Name, taken.Report.Target, WidePath(taken.Report.Target)};
        const std::string folderKey = index < places_.size() ? places_[index].FolderKey : std::string();
        lastFolder_ = folderKey;
        const TEntryCopy entry = std::move(taken.Entry);
        return Finish(index, folderKey, target, entry, std::move(taken));
    }

    // The rest of an entry's turn: commits what the workers did not, asks, reports.
    bool Finish(std::size_t index, const std::string& folderKey, const TEntryTarget& target, const TEntryCopy& entry,
                TWriteAhead::TTaken ahead) {
        // Asked only for a log: a run without one spares every entry this trip to the file system.
        const bool existed = ahead.Committed ? ahead.Existed : run_.Log && FileExistsQuiet(target.Path);
        const TWriteOutcome outcome =
            ahead.Committed ? TWriteOutcome::Written : WriteEntry(index, target, entry, std::move(ahead.File));
        Report(target.Path, ActionOf(outcome, existed));
        switch (outcome) {
            case TWriteOutcome::ReadFailed:
                Fail(texts::ArchiveEntryReadError(archive_.Path, target.Path));
                return false;
            case TWriteOutcome::Aborted:
                Fail(texts::FileWriteError(target.Path));
                return false;
            case TWriteOutcome::Written:
            case TWriteOutcome::WrittenInPlace:
                leftovers_.RemoveFor(folderKey, target.Name);
                break;
            case TWriteOutcome::Skipped:  // counts as done, but the update is then incomplete
                messages_.Skipped = true;
                break;
        }
        Done(index);
        return true;
    }

    // The entry is settled: the next one's commit may go ahead, and its bytes count.
    void Done(std::size_t index) {
        if (ahead_) ahead_->Settled(index);
        run_.DoneBytes = doneAfter_[index];
        host_.SetGaugePosition(ScaleForGauge(run_.DoneBytes, run_.TotalBytes));
        HandleMessages();
    }

    // Commits the entry's complete temporary file, written ahead or written here. A target that
    // cannot be written is asked about, as is a write that fails (a full disk): Retry tries again,
    // Abort ends the call, any other answer skips.
    TWriteOutcome WriteEntry(std::size_t index, const TEntryTarget& target, const TEntryCopy& entry,
                             std::optional<TTempFile> temp) {
        for (bool retried = false;;) {
            if (!temp) {
                if (retried) ForceDirectoriesQuiet(entry.Staging);  // the target's folder with it
                TEntryCopyOutcome copy = CopyEntryToTempFile(source_, entry, random_, buffer_.Get(), pacing_);
                if (copy.Result == TEntryCopyResult::ReadFailed) return TWriteOutcome::ReadFailed;
                temp = std::move(copy.File);
            }
            if (temp) {
                if (test_hooks::BeforeCommit) test_hooks::BeforeCommit(index, [] { return false; });
                switch (CommitTarget(*temp, target, entry.Length, inPlace_)) {
                    case TCommitted::Renamed: return TWriteOutcome::Written;
                    case TCommitted::InPlace: return TWriteOutcome::WrittenInPlace;
                    case TCommitted::No: break;
                }
            }
            // Retry commits a complete file again, and writes a failed one again.
            const int answer = host_.AskUser(texts::FileWriteError(target.Path), mbAbort | mbRetry | mbIgnore);
            if (answer == mrAbort) return TWriteOutcome::Aborted;
            if (answer != mrRetry) return TWriteOutcome::Skipped;
            retried = true;
        }
    }

    const TArchiveView& archive_;
    TFileByteSource source_;
    TMessages& messages_;
    TRunContext& run_;
    IExtractHost& host_;
    // Names what the extraction makes; before everything that uses it.
    const TRandom random_;
    TCopyPacing pacing_;
    // The window's messages while it waits for the workers; outlives them.
    TWaitPacing waitPacing_;
    // The window thread's, for the entries it writes itself and for writes in place; most runs
    // never need it.
    TLazyBuffer buffer_;
    TInPlaceWriter inPlace_;
    TLeftovers leftovers_;
    // Removed after every temporary file of the extraction is gone: the workers end first, and
    // the window thread's own files live only within an entry's turn.
    TStaging staging_;
    std::vector<TEntryPlace> ownPlaces_;  // placed here when the check placed them for another folder
    const std::vector<TEntryPlace>& places_;
    std::vector<std::int64_t> doneAfter_;  // the run's bytes done once each entry is
    std::optional<std::string> lastFolder_;  // the key of the entry before's folder, made or found then
    // Last: ended first, so no worker outlives what it reads.
    std::optional<TWriteAhead> ahead_;
};

}  // namespace

void ExtractArchive(const TArchiveView& archive, TMessages& messages, TRunContext& run, IExtractHost& host) {
    try {
        TExtraction extraction(archive, messages, run, host);
        try {
            if (extraction.ExtractAll()) extraction.WaitWhilePaused();
        } catch (...) {
            extraction.Stop();
            throw;
        }
        extraction.Stop();
    } catch (const std::exception& error) {
        if (messages.Error.empty()) messages.Error = error.what();
    } catch (...) {
        if (messages.Error.empty()) messages.Error = texts::kUnknownException;
    }
}

void ExtractArchive(const std::string& archivePath, TMessages& messages, TRunContext& run, IExtractHost& host) {
    TArchiveView archive = OpenArchiveView(archivePath);
    if (archive.State != TArchiveView::TState::Open) {
        if (messages.Error.empty()) messages.Error = texts::ArchiveReadError(archivePath);
        return;
    }
    try {
        ReadViewBlocks(archive);
        PlaceViewEntries(archive, run.InstallDir);
        // As a run's check does, before the first write.
        RemoveLeftStaging({});
    } catch (const std::exception& error) {
        if (messages.Error.empty()) messages.Error = error.what();
        return;
    }
    ExtractArchive(archive, messages, run, host);
}
