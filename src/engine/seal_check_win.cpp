#include "engine/seal_check_win.h"

#include <exception>
#include <vector>

#include "engine/copy_stream.h"
#include "engine/seal_list.h"
#include "engine/seal_verify_win.h"
#include "engine/file_stream_win.h"
#include "engine/sha256_win.h"
#include "engine/test_hooks_win.h"
#include "global/handles_win.h"
#include "global/ui_texts.h"
#include "global/long_path_win.h"

namespace test_hooks {
std::function<std::uint64_t()> SealCheckClock;
}  // namespace test_hooks

namespace {

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

struct TTrustedLines {
    std::vector<TSealLine> Lines;
    std::string_view Fault;  // why the list vouches for nothing, when it does not
};

std::string_view FaultText(TSealListFault fault) {
    switch (fault) {
        case TSealListFault::None: break;
        case TSealListFault::TooLarge: return texts::kSealListTooLarge;
        case TSealListFault::LineOutOfFormat: return texts::kSealListLineOutOfFormat;
        case TSealListFault::NamedTwice: return texts::kSealListNamedTwice;
    }
    return {};
}

// The lines the run may trust: those of a list that is there and, with a key, signed by it; and
// when there are none, why.
TTrustedLines TrustedLines(const TSealFileReader& read, const std::optional<TSealKey>& key, const TSealFile& list) {
    if (!list.Present) return {{}, texts::kSealListMissing};
    if (list.TooLarge) return {{}, texts::kSealListTooLarge};
    if (!list.Bytes) return {{}, texts::kSealListUnreadable};
    if (key) {
        const TSealFile signature = read(kSealSignatureName, kMaxSealSignatureBytes);
        if (!signature.Present) return {{}, texts::kSealSignatureMissing};
        if (!signature.Bytes || !SealSignatureVerifies(Bytes(*list.Bytes), Bytes(*signature.Bytes), *key))
            return {{}, texts::kSealSignatureInvalid};
    }
    TSealListReading reading = ReadSealList(*list.Bytes);
    return {std::move(reading.Lines), FaultText(reading.Fault)};
}

TSealVerdict CheckListed(std::span<const TSealedArchive> present, const TTrustedLines& trusted,
                         const std::function<void()>& processMessages) {
    const std::vector<TSealLine>& lines = trusted.Lines;
    // Every archive is judged covered or not before any is read: reading costs time, and an archive
    // the seal does not vouch for is refused whatever its bytes are.
    for (std::size_t i = 0; i < present.size(); ++i)
        if (!ListedDigest(lines, present[i].FileName))
            return {texts::ArchiveNotAuthentic(present[i].Path), i,
                    std::string(trusted.Fault.empty() ? texts::kSealNotListed : trusted.Fault)};

    TCopyPacing pacing;
    pacing.Clock = test_hooks::SealCheckClock ? test_hooks::SealCheckClock
                                              : [] { return static_cast<std::uint64_t>(GetTickCount64()); };
    pacing.IntervalMs = kProcessMessagesIntervalMs;
    pacing.OnTick = [&](std::int64_t) { processMessages(); };
    std::vector<char> buffer(kCopyBufferSize);
    for (std::size_t i = 0; i < present.size(); ++i) {
        const TSealedArchive& archive = present[i];
        const std::optional<TSha256Digest> digest =
            archive.Digest ? archive.Digest : Sha256OfRange(archive.Bytes, buffer, pacing);
        if (!digest) return {texts::ArchiveReadError(archive.Path), i, {}};
        if (*digest != *ListedDigest(lines, archive.FileName))
            return {texts::ArchiveDamaged(archive.Path), i, std::string(texts::kSealDigestDiffers)};
        processMessages();
    }
    return {};
}

}  // namespace

TSealFile ReadSealFile(const TFileRange& range, std::size_t limit) {
    if (static_cast<std::uint64_t>(range.Size) > limit) return {true, true, std::nullopt};
    std::string bytes(static_cast<std::size_t>(range.Size), '\0');
    TFileByteSource source(range, 0);
    if (source.Read(bytes.data(), bytes.size()) != bytes.size()) return {true, false, std::nullopt};
    return {true, false, std::move(bytes)};
}

TSealFileReader SealFilesIn(const std::string& sourceDir) {
    return [sourceDir](std::string_view name, std::size_t limit) -> TSealFile {
        const std::string path = sourceDir + "\\" + std::string(name);
        const UniqueHandle file(CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            const DWORD error = GetLastError();
            return {error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND, false, std::nullopt};
        }
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(file.Get(), &size)) return {true, false, std::nullopt};
        return ReadSealFile(TFileRange{file.Get(), 0, size.QuadPart}, limit);
    };
}

TSealVerdict VerifySeal(const TSealFileReader& read, std::span<const TSealedArchive> present,
                        const std::optional<TSealKey>& key, const std::function<void()>& processMessages) {
    if (present.empty()) return {};
    try {
        const TSealFile list = read(kSealListName, kMaxSealListBytes);
        if (!key && !list.Present) return {};
        return CheckListed(present, TrustedLines(read, key, list), processMessages);
    } catch (const std::exception& error) {
        // As the check of the archives stores an exception: the run stops with its message.
        return {error.what(), 0, {}};
    }
}
