#include "engine/extract_archive_win.h"

#include <windows.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "engine/archive_table.h"
#include "engine/byte_counts.h"
#include "engine/file_stream_win.h"
#include "engine/temp_file_win.h"
#include "global/folders_win.h"
#include "global/handles_win.h"
#include "global/prompt.h"
#include "global/shell_folders_win.h"
#include "global/text.h"
#include "global/texts.h"
#include "global/wide_win.h"

namespace {

constexpr std::uint64_t kProcessMessagesIntervalMs = 100;

enum class TWriteOutcome { Written, Skipped, ReadFailed, Aborted };

class TExtraction {
public:
    TExtraction(const std::string& archivePath, HANDLE archive, TMessages& messages, IExtractHost& host,
                const TExtractOptions& options)
        : archivePath_(archivePath), archive_(archive), source_(archive), messages_(messages), host_(host),
          options_(options) {
        pacing_.Clock = options.Clock ? options.Clock : [] { return static_cast<std::uint64_t>(GetTickCount64()); };
        pacing_.IntervalMs = kProcessMessagesIntervalMs;
        pacing_.OnTick = [this](std::int64_t copied) {
            host_.SetGaugePosition(ScaleForGauge(DoneBytes + copied, TotalBytes));
            host_.ProcessMessages();
        };
    }

    // False when the call ends without the end-of-archive wait.
    bool ExtractAll() {
        const TArchiveTable table = ReadArchiveTable(source_);
        if (table.FormatError) {
            Fail(texts::ArchiveFormatError(archivePath_));
            return true;
        }
        // An exception raised while an entry is handled passes to ExtractArchive, which stores
        // its message: the entries after it are not extracted and the wait is skipped.
        for (const TFileItem& item : table.Items) {
            if (!ExtractEntry(item)) return false;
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

    bool ExtractEntry(const TFileItem& item) {
        const TSplitPath stored = SplitFilePath(item.Name);
        host_.SetFileNameCaption(texts::FileLabel(stored.Name));
        // Only the folder part is expanded: a macro in the file name is part of the name.
        const std::string folder = ExpandPathMacros(stored.Folder);
        if (!ForceDirectoriesQuiet(folder)) {
            Fail(texts::FolderCreateError(folder));
            return false;
        }
        const std::string target = folder + "\\" + stored.Name;

        // The length is read before the old file is touched, so a bad offset loses nothing.
        const std::optional<std::int32_t> length = ReadDataLength(item.Offset);
        if (!length || !HoldsBlock(item.Offset, *length)) {
            Fail(texts::ArchiveEntryReadError(archivePath_, target));
            return false;
        }
        if (buffer_.empty()) buffer_.resize(options_.BufferSize);

        switch (WriteEntry(folder, stored.Name, target, item.Offset, *length)) {
            case TWriteOutcome::ReadFailed:
                Fail(texts::ArchiveEntryReadError(archivePath_, target));
                return false;
            case TWriteOutcome::Aborted:
                Fail(texts::FileWriteError(target));
                return false;
            case TWriteOutcome::Written:
            case TWriteOutcome::Skipped:  // a skipped entry counts as done
                break;
        }
        DoneBytes += *length;
        host_.SetGaugePosition(ScaleForGauge(DoneBytes, TotalBytes));
        host_.ProcessMessages();
        return true;
    }

    std::optional<std::int32_t> ReadDataLength(std::int32_t offset) {
        unsigned char bytes[4];
        if (!source_.Seek(offset) || source_.Read(bytes, sizeof bytes) != sizeof bytes) return std::nullopt;
        const auto length = static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) |
                                                      static_cast<std::uint32_t>(bytes[1]) << 8 |
                                                      static_cast<std::uint32_t>(bytes[2]) << 16 |
                                                      static_cast<std::uint32_t>(bytes[3]) << 24);
        if (length < 0) return std::nullopt;
        return length;
    }

    // A block that the archive does not hold whole is a read failure before the target is asked
    // about: otherwise a target that cannot be written, skipped by the user, would hide the
    // damage and count a length the archive never had. An archive that shrinks afterwards is
    // still caught by the copy.
    bool HoldsBlock(std::int32_t offset, std::int32_t length) const {
        LARGE_INTEGER size;
        if (!GetFileSizeEx(archive_, &size)) return true;
        return size.QuadPart - 4 - offset >= length;
    }

    // The data goes into a temporary file beside the target first; the target is replaced only
    // once every byte is there. A target that cannot be written is asked about, as is a write
    // that fails (a full disk): Retry tries again, Abort ends the call, any other answer skips.
    TWriteOutcome WriteEntry(const std::string& folder, const std::string& name, const std::string& target,
                             std::int32_t offset, std::int32_t length) {
        const std::wstring wideTarget = Widen(target);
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
            if (complete && Commit(*temp, target, wideTarget, length)) return TWriteOutcome::Written;
            const int answer = host_.AskUser(texts::FileWriteError(target), mbAbort | mbRetry | mbIgnore);
            if (answer == mrAbort) return TWriteOutcome::Aborted;
            if (answer != mrRetry) return TWriteOutcome::Skipped;
        }
    }

    // Replaces the target by the complete temporary file. A target that another program holds
    // open with write sharing cannot be replaced: it is then written over in place and cut to
    // the entry's length. The bytes beyond its old end go first, so that a disk that fills up
    // there is undone by cutting the file back to its old length; writing over the old bytes
    // needs no more room.
    bool Commit(TTempFile& temp, const std::string& target, const std::wstring& wideTarget, std::int32_t length) {
        // Most targets are new or plain files: the move is tried first, and only a refused one
        // pays for the existence test and the reset of a read-only, hidden or system target.
        if (temp.ReplaceTarget(wideTarget)) return true;
        if (!FileExistsQuiet(target)) return false;
        SetFileAttributesW(wideTarget.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (temp.ReplaceTarget(wideTarget)) return true;
        if (!FileExistsQuiet(target)) return false;
        UniqueHandle file(CreateFileW(wideTarget.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        LARGE_INTEGER oldSize;
        if (!file || !temp.ReopenForReading() || !GetFileSizeEx(file.Get(), &oldSize)) return false;
        const std::int64_t kept = std::min<std::int64_t>(oldSize.QuadPart, length);
        TFileByteSource from(temp.Handle());
        const auto to = MakeSink(file.Get());
        if (length > kept && !(SeekTo(file.Get(), kept) && from.Seek(kept) &&
                               CopyStream(from, *to, length - kept, buffer_, pacing_) == TCopyResult::Done)) {
            if (SeekTo(file.Get(), kept)) SetEndOfFile(file.Get());
            return false;
        }
        if (!SeekTo(file.Get(), 0) || !from.Seek(0) ||
            CopyStream(from, *to, kept, buffer_, pacing_) != TCopyResult::Done)
            return false;
        return SeekTo(file.Get(), length) && SetEndOfFile(file.Get()) != 0;
    }

    static bool SeekTo(HANDLE file, std::int64_t position) {
        LARGE_INTEGER to;
        to.QuadPart = position;
        return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != 0;
    }

    std::unique_ptr<IByteSink> MakeSink(HANDLE file) const {
        std::unique_ptr<IByteSink> sink = std::make_unique<TFileByteSink>(file);
        return options_.WrapSink ? options_.WrapSink(std::move(sink)) : std::move(sink);
    }

    const std::string& archivePath_;
    HANDLE archive_;
    TFileByteSource source_;
    TMessages& messages_;
    IExtractHost& host_;
    const TExtractOptions& options_;
    TCopyPacing pacing_;
    std::vector<char> buffer_;
};

}  // namespace

void ExtractArchive(const std::string& archivePath, TMessages& messages, IExtractHost& host,
                    const TExtractOptions& options) {
    try {
        UniqueHandle archive(CreateFileW(Widen(archivePath).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!archive) {
            if (messages.Error.empty()) messages.Error = texts::ArchiveReadError(archivePath);
            return;
        }
        TExtraction extraction(archivePath, archive.Get(), messages, host, options);
        if (extraction.ExtractAll()) extraction.WaitWhilePaused();
    } catch (const std::exception& error) {
        if (messages.Error.empty()) messages.Error = error.what();
    } catch (...) {
        if (messages.Error.empty()) messages.Error = texts::kUnknownException;
    }
}

void ExtractArchive(const std::string& archivePath, TMessages& messages, IExtractHost& host) {
    ExtractArchive(archivePath, messages, host, TExtractOptions{});
}
