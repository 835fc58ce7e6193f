/*
 * Feeds the portable seal judgement with what a Windows run has: seal files in a folder, archives
 * already held open, and CNG. VerifySeal wraps each archive as a byte source, sets how often
 * messages are handled and calls JudgeSeal, which asks the given reader, such as the one
 * SealFilesIn makes, for each seal file. SealFaultText turns the verdict's reason into text for
 * the log.
 */
#include "engine/seal_check_win.h"

#include <deque>
#include <vector>

#include "engine/test_hooks_win.h"
#include "engine/update_crypto_win.h"
#include "global/handles_win.h"
#include "global/long_path_win.h"
#include "global/ui_texts.h"

namespace test_hooks {
std::function<std::uint64_t()> SealCheckClock;
}  // namespace test_hooks

TSealFile ReadSealFile(const TFileRange& range, std::size_t limit) {
    TFileByteSource source(range, 0);
    return ReadSealFile(source, limit);
}

TSealFileReader SealFilesIn(const std::string& sourceDir) {
    // The folder is captured by value, so the reader can outlive the caller's string.
    return [sourceDir](std::string_view name, std::size_t limit) -> TSealFile {
        const std::string path = sourceDir + "\\" + std::string(name);
        const UniqueHandle file(CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            const DWORD error = GetLastError();
            // Just these two errors mean the file is not there. A sharing violation or denied
            // access gives Present with no Bytes, so JudgeSeal fails the check instead of taking
            // the file as missing.
            return {error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND, false, std::nullopt};
        }
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(file.Get(), &size)) return {true, false, std::nullopt};
        return ReadSealFile(TFileRange{file.Get(), 0, size.QuadPart}, limit);
    };
}

std::string_view SealFaultText(TSealFault fault) {
    switch (fault) {
        case TSealFault::None: break;
        case TSealFault::ListMissing: return texts::kSealListMissing;
        case TSealFault::ListUnreadable: return texts::kSealListUnreadable;
        case TSealFault::ListTooLarge: return texts::kSealListTooLarge;
        case TSealFault::ListLineOutOfFormat: return texts::kSealListLineOutOfFormat;
        case TSealFault::ListNamedTwice: return texts::kSealListNamedTwice;
        case TSealFault::SignatureMissing: return texts::kSealSignatureMissing;
        case TSealFault::SignatureInvalid: return texts::kSealSignatureInvalid;
        case TSealFault::NotListed: return texts::kSealNotListed;
        case TSealFault::DigestDiffers: return texts::kSealDigestDiffers;
        case TSealFault::ArchiveUnreadable: break;  // the message says it all
    }
    return {};
}

TSealVerdict VerifySeal(const TSealFileReader& read, std::span<const TSealedArchive> present,
                        const std::optional<TSealKey>& key, const std::function<void()>& processMessages) {
    std::deque<TFileByteSource> sources;  // stay where they are while the judgement reads them
    std::vector<TArchiveUnderSeal> judged;
    for (const TSealedArchive& archive : present) {
        sources.emplace_back(archive.Bytes, 0);
        // Adding to a deque leaves its elements in place, where a vector would move them as it
        // grew and leave these pointers dangling. The order is that of `present`, so the caller
        // can use Verdict.Concerned as an index into it.
        judged.push_back({archive.FileName, archive.Path, &sources.back(), archive.Digest});
    }
    TSealJudging judging;
    judging.Pacing.Clock = test_hooks::SealCheckClock ? test_hooks::SealCheckClock
                                                      : [] { return static_cast<std::uint64_t>(GetTickCount64()); };
    judging.Pacing.IntervalMs = kProcessMessagesIntervalMs;
    judging.Pacing.OnTick = [&](std::int64_t) { processMessages(); };
    // Needed beside OnTick: an archive whose digest is already known is not copied, so no tick
    // comes for it.
    judging.AfterArchive = processMessages;
    return JudgeSeal(read, judged, key, TCngUpdateCrypto(), judging).Verdict;
}
