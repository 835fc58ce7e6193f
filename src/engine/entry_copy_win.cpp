/*
 * Copies one entry into a new temporary file and hands that file over only when every byte has
 * arrived. Until then a local variable owns it, so each failing return lets go of it. Given a
 * watch, a second sink around the first counts the bytes for another thread and turns a request to
 * stop into a failed write.
 */
#include "engine/entry_copy_win.h"

#include <utility>

#include "engine/file_stream_win.h"
#include "engine/test_hooks_win.h"

namespace {

// Publishes what was written for the thread that waits, and refuses to go on once it is told to.
class TWatchedSink final : public IByteSink {
public:
    TWatchedSink(std::unique_ptr<IByteSink> inner, TCopyWatch& watch) : inner_(std::move(inner)), watch_(watch) {}
    bool Write(const void* data, std::size_t size) override {
        // The flag is looked at once per chunk, and a stop surfaces as WriteFailed. Relaxed order
        // is enough, as neither atomic publishes other data.
        if (watch_.Cancelled.load(std::memory_order_relaxed) || !inner_->Write(data, size)) return false;
        watch_.Copied.fetch_add(static_cast<std::int64_t>(size), std::memory_order_relaxed);
        return true;
    }

private:
    std::unique_ptr<IByteSink> inner_;
    TCopyWatch& watch_;
};

}  // namespace

std::unique_ptr<IByteSink> MakeEntrySink(HANDLE file) {
    std::unique_ptr<IByteSink> sink = std::make_unique<TFileByteSink>(file);
    return test_hooks::WrapSink ? test_hooks::WrapSink(std::move(sink)) : std::move(sink);
}

TEntryCopyOutcome CopyEntryToTempFile(ISeekableByteSource& archive, const TEntryCopy& entry, const TRandom& random,
                                      std::span<char> buffer, const TCopyPacing& pacing, TCopyWatch* watch) {
    TEntryCopyOutcome outcome;
    std::optional<TTempFile> temp = TTempFile::CreateIn(entry.Staging, entry.Name, random);
    // The outcome still holds its default, WriteFailed, which is how a file that could not be
    // created is reported.
    if (!temp) return outcome;
    // Widened before the addition, so an offset near the 32-bit limit cannot overflow; a block at
    // 100 has its data at 104.
    if (!archive.Seek(static_cast<std::int64_t>(entry.Offset) + 4)) {
        outcome.Result = TEntryCopyResult::ReadFailed;
        return outcome;
    }
    std::unique_ptr<IByteSink> sink = MakeEntrySink(temp->Handle());
    if (watch) sink = std::make_unique<TWatchedSink>(std::move(sink), *watch);
    switch (CopyStream(archive, *sink, entry.Length, buffer, pacing)) {
        case TCopyResult::Done:
            outcome.Result = TEntryCopyResult::Written;
            outcome.File = std::move(temp);
            break;
        case TCopyResult::ReadFailed: outcome.Result = TEntryCopyResult::ReadFailed; break;
        case TCopyResult::WriteFailed: outcome.Result = TEntryCopyResult::WriteFailed; break;
    }
    return outcome;
}
