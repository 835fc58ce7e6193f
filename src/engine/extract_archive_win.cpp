#include "engine/extract_archive_win.h"

#include <windows.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/archive_format.h"
#include "engine/archive_view_win.h"
#include "engine/byte_counts.h"
#include "engine/commit_target_win.h"
#include "engine/entry_copy_win.h"
#include "engine/entry_workers_win.h"
#include "engine/file_stream_win.h"
#include "engine/in_place_writer_win.h"
#include "engine/leftovers_win.h"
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

std::uint64_t TickCount() { return static_cast<std::uint64_t>(GetTickCount64()); }

// The window's thread takes each entry in table order: its folder, its label, the question about
// it, the byte count. With workers, the entries' data is written into their temporary files ahead
// of their turn and committed by the workers in table order; a later entry is never committed
// before an earlier one is settled, a commit refused stops the later ones until the window's
// thread has settled it, and an extraction that ends early drops what the workers wrote ahead.
class TExtraction {
public:
    TExtraction(const TArchiveView& archive, TMessages& messages, TRunContext& run, IExtractHost& host)
        : archive_(archive),
          source_(archive.Handle.Get()),
          messages_(messages),
          run_(run),
          host_(host),
          buffer_(test_hooks::CopyBufferSize ? test_hooks::CopyBufferSize() : kCopyBufferSize),
          inPlace_(buffer_,
                   TCopyPacing{Clock(), kProcessMessagesIntervalMs, [this](std::int64_t) { host_.ProcessMessages(); }}) {
        pacing_.Clock = Clock();
        pacing_.IntervalMs = kProcessMessagesIntervalMs;
        pacing_.OnTick = [this](std::int64_t copied) {
            host_.SetGaugePosition(ScaleForGauge(run_.DoneBytes + copied, run_.TotalBytes));
            host_.ProcessMessages();
        };
        const unsigned workers = test_hooks::EntryWorkers ? test_hooks::EntryWorkers() : kEntryWorkers;
        if (workers > 0) {
            workers_.emplace(archive.Handle.Get(), workers,
                             test_hooks::CopyBufferSize ? test_hooks::CopyBufferSize() : kWorkerBufferSize,
                             run.Log != nullptr);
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

    void WaitWhilePaused() {
        host_.ProcessMessages();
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

    bool ExtractEntry(std::size_t index) {
        const TFileItem& item = archive_.Check.Table.Items[index];
        const TBlockCheck& block = archive_.Check.Blocks[index];
        if (test_hooks::BeforeEntry) test_hooks::BeforeEntry([this] { host_.ProcessMessages(); });
        const TSplitPath stored = SplitFilePath(item.Name);
        host_.SetFileNameCaption(texts::FileLabel(stored.Name));
        // Only the folder part is expanded: a macro in the file name is part of the name.
        TEntryTarget target;
        target.Folder = ExpandPathMacros(stored.Folder, run_.InstallDir);
        target.Name = stored.Name;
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
        if (block.Problem != TBlockProblem::None) {
            Fail(texts::ArchiveEntryReadError(archive_.Path, target.Path));
            Report(target.Path, TEntryAction::Failed);
            return false;
        }
        target.WidePath = WidePath(target.Path);
        // Searched before anything of this extraction is written there, so that what the search
        // finds is a killed run's, never a file a worker is writing now.
        leftovers_.ScanOnce(target.Folder);
        folders_.insert_or_assign(stored.Folder, target.Folder);

        const TEntryCopy entry{target.Folder, target.Name, item.Offset, block.Length};
        TWrittenAhead ahead = TakeWrittenAhead(index, entry, CommitsAhead(stored.Folder));
        // Asked only for a log: a run without one spares every entry this trip to the file system.
        const bool existed = ahead.Committed ? ahead.Existed : run_.Log && FileExistsQuiet(target.Path);
        const TWriteOutcome outcome =
            ahead.Committed ? TWriteOutcome::Written : WriteEntry(target, entry, std::move(ahead.File));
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
        if (workers_) workers_->Settled(index);
        run_.DoneBytes += block.Length;
        host_.SetGaugePosition(ScaleForGauge(run_.DoneBytes, run_.TotalBytes));
        host_.ProcessMessages();
        return true;
    }

    struct TWrittenAhead {
        bool Committed = false;  // the worker replaced the target
        bool Existed = false;    // the target was there before (noted for a log)
        std::optional<TTempFile> File;  // the complete temporary file, not committed
    };

    // The entry as a worker left it: committed, or its complete temporary file; nothing when
    // there are no workers or the worker's write failed, and the window's thread then writes it.
    TWrittenAhead TakeWrittenAhead(std::size_t index, const TEntryCopy& entry, bool commitAhead) {
        if (!workers_) return {};
        // Written ahead into a folder that is no longer this entry's (the fonts folder changed
        // in the registry meanwhile): the entries behind it may be too. What a worker committed
        // before this turn stays where it went.
        if (workers_->InFlight() > 0 && workers_->Oldest().Folder != entry.Folder) {
            workers_->DropAll();
            nextToPost_ = index;
        }
        if (nextToPost_ == index) {
            workers_->Post(entry, index, commitAhead);
            ++nextToPost_;
        }
        if (!commitAhead) workers_->AllowCommitsThrough(index);
        PostAhead(index);
        TEntryWorkers::TDone done = workers_->TakeOldest(pacing_);
        if (done.Error) std::rethrow_exception(done.Error);
        if (done.Committed) return {true, done.Existed, std::nullopt};
        if (done.Copy.Result == TEntryCopyResult::Written) return {false, false, std::move(done.Copy.File)};
        // What failed ahead of the entry's turn (a full disk) may have passed since, and the
        // entries written behind it may have taken the room it needed: they are dropped, and the
        // entry is written again now, as if no worker had gone ahead. Only a failure then is
        // asked about.
        workers_->DropAll();
        nextToPost_ = index + 1;
        return {};
    }

    // Whether a worker may commit an entry of this stored folder part before the entry's turn:
    // not when the folder it names may be another one by then (the fonts folder is read from the
    // registry at each entry's turn), nor while a test holds the run before each entry, when
    // nothing of that entry or a later one may be committed yet.
    bool CommitsAhead(const std::string& storedFolder) const {
        return !test_hooks::BeforeEntry && !ExpansionMayChange(storedFolder, run_.InstallDir);
    }

    // Hands the entries after the current one to the workers, in table order, as far as a folder
    // already made and searched by an earlier entry takes them: making a folder, and any failure,
    // belong to the entry's own turn.
    void PostAhead(std::size_t current) {
        const TArchiveCheck& check = archive_.Check;
        const std::size_t end = std::min(check.Table.Items.size(), current + kMaxEntriesInFlight);
        while (nextToPost_ < end) {
            const TBlockCheck& block = check.Blocks[nextToPost_];
            if (block.Problem != TBlockProblem::None) return;
            const TSplitPath stored = SplitFilePath(check.Table.Items[nextToPost_].Name);
            const auto folder = folders_.find(stored.Folder);
            if (folder == folders_.end()) return;
            workers_->Post(TEntryCopy{folder->second, stored.Name, check.Table.Items[nextToPost_].Offset, block.Length},
                           nextToPost_, CommitsAhead(stored.Folder));
            ++nextToPost_;
        }
    }

    // Commits the entry's complete temporary file, written ahead or written here. A target that
    // cannot be written is asked about, as is a write that fails (a full disk): Retry tries again,
    // Abort ends the call, any other answer skips.
    TWriteOutcome WriteEntry(const TEntryTarget& target, const TEntryCopy& entry, std::optional<TTempFile> temp) {
        for (bool retried = false;;) {
            if (!temp) {
                if (retried) ForceDirectoriesQuiet(target.Folder);
                TEntryCopyOutcome copy = CopyEntryToTempFile(source_, entry, buffer_.Get(), pacing_);
                if (copy.Result == TEntryCopyResult::ReadFailed) return TWriteOutcome::ReadFailed;
                temp = std::move(copy.File);
            }
            if (temp) {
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
    TCopyPacing pacing_;
    // The window thread's, for the entries it writes itself and for writes in place; most runs
    // never need it.
    TLazyBuffer buffer_;
    TInPlaceWriter inPlace_;
    TLeftovers leftovers_;
    // Each stored folder part met at an entry's turn, as it was expanded then: the folder made and
    // searched, into which later entries of the same folder part may be written ahead.
    std::unordered_map<std::string, std::string> folders_;
    std::optional<std::string> lastFolder_;  // the folder of the entry before, made or found then
    std::size_t nextToPost_ = 0;  // the first entry not handed to the workers
    // Last: ended first, so no worker outlives what it reads.
    std::optional<TEntryWorkers> workers_;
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
        ReadArchiveCheck(archive);
    } catch (const std::exception& error) {
        if (messages.Error.empty()) messages.Error = error.what();
        return;
    }
    ExtractArchive(archive, messages, run, host);
}
