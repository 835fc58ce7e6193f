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
// was written ahead.
class TExtraction {
public:
    TExtraction(const TArchiveView& archive, TMessages& messages, TRunContext& run, IExtractHost& host)
        : archive_(archive),
          source_(BytesOf(archive)),
          messages_(messages),
          run_(run),
          host_(host),
          buffer_(test_hooks::CopyBufferSize ? test_hooks::CopyBufferSize() : kCopyBufferSize),
          inPlace_(buffer_,
                   TCopyPacing{Clock(), kProcessMessagesIntervalMs, [this](std::int64_t) { host_.ProcessMessages(); }},
                   random_),
          staging_(random_, run.Log) {
        pacing_.Clock = Clock();
        pacing_.IntervalMs = kProcessMessagesIntervalMs;
        pacing_.OnTick = [this](std::int64_t copied) {
            host_.SetGaugePosition(ScaleForGauge(run_.DoneBytes + copied, run_.TotalBytes));
            host_.ProcessMessages();
        };
        const unsigned workers = test_hooks::EntryWorkers ? test_hooks::EntryWorkers() : kEntryWorkers;
        if (workers > 0) {
            ahead_.emplace(archive, run.InstallDir, random_, workers,
                           test_hooks::CopyBufferSize ? test_hooks::CopyBufferSize() : kWorkerBufferSize,
                           run.Log != nullptr, [this] { host_.ProcessMessages(); });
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
            host_.ProcessMessages();
        }
    }

private:
    static std::function<std::uint64_t()> Clock() {
        return test_hooks::ExtractionClock ? test_hooks::ExtractionClock : std::function<std::uint64_t()>(&TickCount);
    }

    void Fail(const std::string& text) {
        if (messages_.Error.empty()) messages_.Error = text;
    }

    void Report(const std::string& target, TEntryAction action) {
        if (run_.Log) run_.Log->Entry(target, action);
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

    // The entry's folder, expanded, made and searched at this turn; false when it stops the call.
    bool PrepareFolder(std::size_t index, const TSplitPath& stored, TEntryTarget& target) {
        // Only the folder part is expanded: a macro in the file name is part of the name.
        target.Folder = ExpandPathMacros(stored.Folder, run_.InstallDir);
        target.Path = target.Folder + "\\" + stored.Name;
        // Entries mostly come folder by folder: one made or found for the entry before is not
        // looked at again (a write into it that fails is asked about, and Retry makes it again).
        if (target.Folder != lastFolder_) {
            if (!ForceDirectoriesQuiet(target.Folder)) {
                Fail(texts::FolderCreateError(target.Folder));
                Report(target.Path, TEntryAction::Failed);
                return false;
            }
            lastFolder_ = target.Folder;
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
        // finds is a killed run's, never a file a worker is writing now.
        leftovers_.ScanOnce(target.Folder);
        if (ahead_) ahead_->FolderReady(stored.Folder, target.Folder, staging_.PlaceFor(target.Folder));
        return true;
    }

    bool ExtractEntry(std::size_t index) {
        const TFileItem& item = archive_.Check.Table.Items[index];
        const TBlockCheck& block = archive_.Check.Blocks[index];
        if (test_hooks::BeforeEntry) test_hooks::BeforeEntry(index, [this] { host_.ProcessMessages(); });
        const TSplitPath stored = SplitFilePath(item.Name);
        host_.SetFileNameCaption(texts::FileLabel(stored.Name));
        TEntryTarget target;
        target.Name = stored.Name;
        // An entry committed ahead of its turn was handed to the workers into a folder made and
        // searched at an earlier turn, with a sound block: its turn takes that folder as it is and
        // does nothing that could fail, so that no entry is ever committed after one that failed.
        if (const std::optional<std::string> folder = ahead_ ? ahead_->CommittedAheadFolder(index) : std::nullopt) {
            target.Folder = *folder;
            target.Path = target.Folder + "\\" + stored.Name;
            lastFolder_ = target.Folder;
        } else if (!PrepareFolder(index, stored, target)) {
            return false;
        }
        target.WidePath = WidePath(target.Path);
        // Decided before the first write about a target in use: nothing to write at its turn.
        if (const TTargetPlan plan = PlanOf(archive_, index); plan != TTargetPlan::Write) {
            Report(target.Path, plan == TTargetPlan::Skip ? TEntryAction::Skipped : TEntryAction::Unchanged);
            if (plan == TTargetPlan::Skip) messages_.Skipped = true;
            Done(index, block.Length);
            return true;
        }

        const TEntryCopy entry{target.Folder, staging_.PlaceFor(target.Folder), target.Name, item.Offset,
                               block.Length};
        TWriteAhead::TTaken ahead = ahead_ ? ahead_->Take(index, entry, pacing_) : TWriteAhead::TTaken{};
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
                leftovers_.RemoveFor(target.Folder, target.Name);
                break;
            case TWriteOutcome::Skipped:  // counts as done, but the update is then incomplete
                messages_.Skipped = true;
                break;
        }
        Done(index, block.Length);
        return true;
    }

    // The entry is settled: the next one's commit may go ahead, and its bytes count.
    void Done(std::size_t index, std::int32_t length) {
        if (ahead_) ahead_->Settled(index);
        run_.DoneBytes += length;
        host_.SetGaugePosition(ScaleForGauge(run_.DoneBytes, run_.TotalBytes));
        host_.ProcessMessages();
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
    // The window thread's, for the entries it writes itself and for writes in place; most runs
    // never need it.
    TLazyBuffer buffer_;
    TInPlaceWriter inPlace_;
    TLeftovers leftovers_;
    // Removed after every temporary file of the extraction is gone: the workers end first, and
    // the window thread's own files live only within an entry's turn.
    TStaging staging_;
    std::optional<std::string> lastFolder_;  // the folder of the entry before, made or found then
    // Last: ended first, so no worker outlives what it reads.
    std::optional<TWriteAhead> ahead_;
};

}  // namespace

void ExtractArchive(const TArchiveView& archive, TMessages& messages, TRunContext& run, IExtractHost& host) {
    try {
        TExtraction extraction(archive, messages, run, host);
        if (extraction.ExtractAll()) extraction.WaitWhilePaused();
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
        // As a run's check does, before the first write.
        RemoveLeftStaging({});
    } catch (const std::exception& error) {
        if (messages.Error.empty()) messages.Error = error.what();
        return;
    }
    ExtractArchive(archive, messages, run, host);
}
