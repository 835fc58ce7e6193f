#include "engine/extract_archive_win.h"

#include <windows.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "engine/archive_format.h"
#include "engine/archive_view_win.h"
#include "engine/byte_counts.h"
#include "engine/file_stream_win.h"
#include "engine/leftovers_win.h"
#include "engine/temp_file_win.h"
#include "engine/test_hooks_win.h"
#include "global/folders_win.h"
#include "global/handles_win.h"
#include "global/dialog_buttons.h"
#include "global/shell_folders_win.h"
#include "global/path_text.h"
#include "global/ui_texts.h"
#include "global/long_path_win.h"

namespace test_hooks {
std::function<std::uint64_t()> ExtractionClock;
std::function<std::size_t()> CopyBufferSize;
std::function<std::unique_ptr<IByteSink>(std::unique_ptr<IByteSink>)> WrapSink;
std::function<void(const std::function<void()>&)> BeforeEntry;
}  // namespace test_hooks

namespace {

enum class TWriteOutcome { Written, WrittenInPlace, Skipped, ReadFailed, Aborted };
enum class TCommitted { No, Renamed, InPlace };

// The attributes of a target, put back when it is not replaced after all.
class TAttributesKept {
public:
    explicit TAttributesKept(const std::wstring& path) : path_(path), old_(GetFileAttributesW(path.c_str())) {}
    TAttributesKept(const TAttributesKept&) = delete;
    TAttributesKept& operator=(const TAttributesKept&) = delete;
    ~TAttributesKept() {
        if (changed_) SetFileAttributesW(path_.c_str(), old_ & kSettable);
    }
    // Clears read-only, hidden and system where any of them is set; false when there was none.
    bool Reset() {
        if (old_ == INVALID_FILE_ATTRIBUTES || !(old_ & kVisible)) return false;
        changed_ = SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL) != 0;
        return changed_;
    }
    void Dismiss() { changed_ = false; }

private:
    static constexpr DWORD kVisible = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    static constexpr DWORD kSettable = kVisible | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                                       FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;
    const std::wstring& path_;
    DWORD old_;
    bool changed_ = false;
};

class TExtraction {
public:
    TExtraction(const TArchiveView& archive, TMessages& messages, TRunContext& run, IExtractHost& host)
        : archive_(archive), source_(archive.Handle.Get()), messages_(messages), run_(run), host_(host) {
        pacing_.Clock = test_hooks::ExtractionClock ? test_hooks::ExtractionClock
                                                    : [] { return static_cast<std::uint64_t>(GetTickCount64()); };
        pacing_.IntervalMs = kProcessMessagesIntervalMs;
        pacing_.OnTick = [this](std::int64_t copied) {
            host_.SetGaugePosition(ScaleForGauge(run_.DoneBytes + copied, run_.TotalBytes));
            host_.ProcessMessages();
        };
        keepAlive_.Clock = pacing_.Clock;
        keepAlive_.IntervalMs = kProcessMessagesIntervalMs;
        keepAlive_.OnTick = [this](std::int64_t) { host_.ProcessMessages(); };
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
            if (!ExtractEntry(check.Table.Items[i], check.Blocks[i])) return false;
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

    bool ExtractEntry(const TFileItem& item, const TBlockCheck& block) {
        if (test_hooks::BeforeEntry) test_hooks::BeforeEntry([this] { host_.ProcessMessages(); });
        const TSplitPath stored = SplitFilePath(item.Name);
        host_.SetFileNameCaption(texts::FileLabel(stored.Name));
        // Only the folder part is expanded: a macro in the file name is part of the name.
        const std::string folder = ExpandPathMacros(stored.Folder, run_.InstallDir);
        const std::string target = folder + "\\" + stored.Name;
        if (!ForceDirectoriesQuiet(folder)) {
            Fail(texts::FolderCreateError(folder));
            Report(target, TEntryAction::Failed);
            return false;
        }

        // The length was read before any file was touched, so a bad offset loses nothing. A block
        // that the archive does not hold whole is a read failure before the target is asked about:
        // otherwise a target that cannot be written, skipped by the user, would hide the damage and
        // count a length the archive never had. A run has stopped on such a block before its first
        // write; a single extraction stops here.
        if (block.Problem != TBlockProblem::None) {
            Fail(texts::ArchiveEntryReadError(archive_.Path, target));
            Report(target, TEntryAction::Failed);
            return false;
        }
        const std::int32_t length = block.Length;
        if (buffer_.empty()) buffer_.resize(test_hooks::CopyBufferSize ? test_hooks::CopyBufferSize() : kCopyBufferSize);

        leftovers_.ScanOnce(folder);
        // Asked only for a log: a run without one spares every entry this trip to the file system.
        const bool existed = run_.Log && FileExistsQuiet(target);
        const TWriteOutcome outcome = WriteEntry(folder, stored.Name, target, item.Offset, length);
        Report(target, ActionOf(outcome, existed));
        switch (outcome) {
            case TWriteOutcome::ReadFailed:
                Fail(texts::ArchiveEntryReadError(archive_.Path, target));
                return false;
            case TWriteOutcome::Aborted:
                Fail(texts::FileWriteError(target));
                return false;
            case TWriteOutcome::Written:
            case TWriteOutcome::WrittenInPlace:
                leftovers_.RemoveFor(folder, stored.Name);
                break;
            case TWriteOutcome::Skipped:  // counts as done, but the update is then incomplete
                messages_.Skipped = true;
                break;
        }
        run_.DoneBytes += length;
        host_.SetGaugePosition(ScaleForGauge(run_.DoneBytes, run_.TotalBytes));
        host_.ProcessMessages();
        return true;
    }

    // The data goes into a temporary file beside the target first; the target is replaced only
    // once every byte is there. A target that cannot be written is asked about, as is a write
    // that fails (a full disk): Retry tries again, Abort ends the call, any other answer skips.
    TWriteOutcome WriteEntry(const std::string& folder, const std::string& name, const std::string& target,
                             std::int32_t offset, std::int32_t length) {
        const std::wstring wideTarget = WidePath(target);
        std::optional<TTempFile> temp;
        bool complete = false;
        for (;;) {
            if (!complete) {
                temp.reset();
                temp = TTempFile::CreateBeside(folder, name);
                if (temp) {
                    if (!source_.Seek(static_cast<std::int64_t>(offset) + 4)) return TWriteOutcome::ReadFailed;
                    const auto sink = MakeSink(temp->Handle());
                    switch (CopyStream(source_, *sink, length, buffer_, pacing_)) {
                        case TCopyResult::Done: complete = true; break;
                        case TCopyResult::ReadFailed: return TWriteOutcome::ReadFailed;
                        case TCopyResult::WriteFailed: break;
                    }
                }
            }
            if (complete) {
                switch (Commit(*temp, folder, name, target, wideTarget, length)) {
                    case TCommitted::Renamed: return TWriteOutcome::Written;
                    case TCommitted::InPlace: return TWriteOutcome::WrittenInPlace;
                    case TCommitted::No: break;
                }
            }
            const int answer = host_.AskUser(texts::FileWriteError(target), mbAbort | mbRetry | mbIgnore);
            if (answer == mrAbort) return TWriteOutcome::Aborted;
            if (answer != mrRetry) return TWriteOutcome::Skipped;
        }
    }

    // Replaces the target by the complete temporary file. A target that another program holds
    // open with write sharing cannot be replaced: it is then written over in place.
    TCommitted Commit(TTempFile& temp, const std::string& folder, const std::string& name, const std::string& target,
                      const std::wstring& wideTarget, std::int32_t length) {
        // Most targets are new or plain files: the rename is tried first, and only a refused one
        // pays for the existence test and the attributes.
        if (temp.ReplaceTarget(wideTarget)) return TCommitted::Renamed;
        if (!FileExistsQuiet(target)) return TCommitted::No;
        // A read-only target can be neither replaced nor written before its attributes are
        // reset; one that is not replaced after all gets them back.
        TAttributesKept attributes(wideTarget);
        if (attributes.Reset() && temp.ReplaceTarget(wideTarget)) {
            attributes.Dismiss();
            return TCommitted::Renamed;
        }
        if (!FileExistsQuiet(target) || !WriteInPlace(temp, folder, name, wideTarget, length)) return TCommitted::No;
        attributes.Dismiss();
        return TCommitted::InPlace;
    }

    // Writes the complete temporary file over the target and cuts it to the entry's length. The
    // target's old bytes are copied beside it first, under a temporary name of ours: a failure at
    // any step puts them back, and a run killed in the middle leaves that copy for the user.
    bool WriteInPlace(TTempFile& temp, const std::string& folder, const std::string& name,
                      const std::wstring& wideTarget, std::int32_t length) {
        UniqueHandle file(CreateFileW(wideTarget.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        LARGE_INTEGER oldSize;
        if (!file || !GetFileSizeEx(file.Get(), &oldSize)) return false;
        std::optional<TTempFile> copy = TTempFile::CreateBeside(folder, name);
        if (!copy || !CopyFileContents(file.Get(), copy->Handle(), oldSize.QuadPart, keepAlive_) ||
            !FlushFileBuffers(copy->Handle()))
            return false;  // the target is untouched; the copy removes itself
        bool written = false;
        try {
            written = CopyFileContents(temp.Handle(), file.Get(), length, keepAlive_) &&
                      SetEndOfFile(file.Get()) != 0;
        } catch (...) {
            PutBack(*copy, file.Get(), oldSize.QuadPart);
            throw;
        }
        if (!written) PutBack(*copy, file.Get(), oldSize.QuadPart);
        return written;
    }

    // The old bytes and length back from the copy, which is removed then. Should that fail too,
    // the copy stays where it is, the one place that still holds them.
    void PutBack(TTempFile& copy, HANDLE file, std::int64_t oldSize) {
        if (CopyFileContents(copy.Handle(), file, oldSize, TCopyPacing{}) && SetEndOfFile(file)) return;
        copy.Keep();
    }

    // The first `length` bytes of `from` over the start of `to`, leaving `to` positioned after them.
    bool CopyFileContents(HANDLE from, HANDLE to, std::int64_t length, const TCopyPacing& pacing) {
        TFileByteSource source(from);
        const auto sink = MakeSink(to);
        return source.Seek(0) && SeekTo(to, 0) && CopyStream(source, *sink, length, buffer_, pacing) == TCopyResult::Done;
    }

    static bool SeekTo(HANDLE file, std::int64_t position) {
        LARGE_INTEGER to;
        to.QuadPart = position;
        return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != 0;
    }

    std::unique_ptr<IByteSink> MakeSink(HANDLE file) const {
        std::unique_ptr<IByteSink> sink = std::make_unique<TFileByteSink>(file);
        return test_hooks::WrapSink ? test_hooks::WrapSink(std::move(sink)) : std::move(sink);
    }

    const TArchiveView& archive_;
    TFileByteSource source_;
    TMessages& messages_;
    TRunContext& run_;
    IExtractHost& host_;
    TCopyPacing pacing_;
    // The copies around an in-place write keep the window responsive without moving the gauge.
    TCopyPacing keepAlive_;
    std::vector<char> buffer_;
    TLeftovers leftovers_;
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
