/*
 * Decides whether a list of SHA-256 digests, signed when a key is given, covers a run's archives
 * and matches their bytes. JudgeSeal reads the list, TrustedLines lets through the lines that may
 * be relied on, and JudgeListed looks the archives up in them before it hashes one. The results
 * gather in one TSealJudgement, whose Archives[i] belongs to present[i].
 */
#include "engine/seal_judgement.h"

#include <exception>

#include "global/ui_texts.h"

namespace {

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TSealFault FaultOf(TSealListFault fault) {
    switch (fault) {
        case TSealListFault::None: break;
        case TSealListFault::TooLarge: return TSealFault::ListTooLarge;
        case TSealListFault::LineOutOfFormat: return TSealFault::ListLineOutOfFormat;
        case TSealListFault::NamedTwice: return TSealFault::ListNamedTwice;
    }
    return TSealFault::None;
}

// The lines the run may trust: those of a list that is there and, with a key, signed by it; and
// when there are none, why.
std::vector<TSealLine> TrustedLines(const TSealFileReader& read, const std::optional<TSealKey>& key,
                                    const TSealFile& list, const IUpdateCrypto& crypto, TSealJudgement& judgement) {
    // An alias: each assignment below lands in judgement.ListFault, which JudgeListed later gives
    // as the reason for the archives left without a line.
    TSealFault& fault = judgement.ListFault;
    // A file over the limit has no Bytes either, so TooLarge is tested before Bytes; the other way
    // round it would be reported as unreadable.
    if (!list.Present) fault = TSealFault::ListMissing;
    else if (list.TooLarge) fault = TSealFault::ListTooLarge;
    else if (!list.Bytes) fault = TSealFault::ListUnreadable;
    if (fault != TSealFault::None) return {};
    if (key) {
        // The signature is checked over the list's raw bytes before they are parsed, and the parse
        // below takes those same bytes from memory, so a file changed meanwhile has no effect. A
        // signature that is present but too large or unreadable counts as invalid, not as missing.
        const TSealFile signature = read(kSealSignatureName, kMaxSealSignatureBytes);
        if (!signature.Present) fault = TSealFault::SignatureMissing;
        else if (!signature.Bytes || !crypto.SignatureVerifies(Bytes(*list.Bytes), Bytes(*signature.Bytes), *key))
            fault = TSealFault::SignatureInvalid;
        if (fault != TSealFault::None) return {};
        judgement.SignatureVerified = true;
    }
    TSealListReading reading = ReadSealList(*list.Bytes);
    fault = FaultOf(reading.Fault);
    return std::move(reading.Lines);
}

std::optional<TSha256Digest> DigestOf(const TArchiveUnderSeal& archive, const IUpdateCrypto& crypto,
                                      const TSealJudging& judging, std::span<char> buffer) {
    // Returns before Bytes is touched, so Bytes may be null when Digest is set.
    if (archive.Digest) return archive.Digest;
    const std::optional<std::int64_t> size = archive.Bytes->Size();
    if (!size || !archive.Bytes->Seek(0)) return std::nullopt;
    const std::unique_ptr<ISha256Hash> hash = crypto.NewSha256();
    THashSink sink(*hash);
    if (CopyStream(*archive.Bytes, sink, *size, buffer, judging.Pacing) != TCopyResult::Done) return std::nullopt;
    return hash->Finish();
}

// The run stops at the first failure; dtpack's report goes on.
void Record(TSealJudgement& judgement, std::size_t archive, TSealFault fault, std::string message) {
    judgement.Archives[archive] = fault;
    if (fault != TSealFault::None && judgement.Verdict.Message.empty())
        judgement.Verdict = {std::move(message), archive, fault};
}

void JudgeListed(std::span<const TArchiveUnderSeal> present, const std::vector<TSealLine>& lines,
                 const IUpdateCrypto& crypto, const TSealJudging& judging, TSealJudgement& judgement) {
    // Coverage comes first: with archive 0 altered and archive 1 unlisted, the verdict is about
    // archive 1. Under EveryArchive the second loop still marks archive 0 as DigestDiffers, but
    // the verdict stays with archive 1.
    for (std::size_t i = 0; i < present.size(); ++i) {
        if (ListedDigest(lines, present[i].FileName)) continue;
        const TSealFault why = judgement.ListFault == TSealFault::None ? TSealFault::NotListed : judgement.ListFault;
        Record(judgement, i, why, texts::ArchiveNotAuthentic(present[i].Path));
        if (!judging.EveryArchive) return;
    }
    std::vector<char> buffer;
    for (std::size_t i = 0; i < present.size(); ++i) {
        const TArchiveUnderSeal& archive = present[i];
        const std::optional<TSha256Digest> listed = ListedDigest(lines, archive.FileName);
        if (!listed) continue;
        // Allocated once, at the first archive that has to be read; known digests need no buffer.
        if (!archive.Digest && buffer.empty()) buffer.resize(kCopyBufferSize);
        const std::optional<TSha256Digest> digest = DigestOf(archive, crypto, judging, buffer);
        if (!digest) Record(judgement, i, TSealFault::ArchiveUnreadable, texts::ArchiveReadError(archive.Path));
        else if (*digest != *listed) Record(judgement, i, TSealFault::DigestDiffers, texts::ArchiveDamaged(archive.Path));
        else Record(judgement, i, TSealFault::None, {});
        if (!judging.EveryArchive && !judgement.Verdict.Message.empty()) return;
        if (judging.AfterArchive) judging.AfterArchive();
    }
}

}  // namespace

TSealFile ReadSealFile(ISeekableByteSource& source, std::size_t limit) {
    const std::optional<std::int64_t> size = source.Size();
    if (!size || !source.Seek(0)) return {true, false, std::nullopt};
    // Tested before the allocation: with a limit of 100, a file of 101 bytes is reported as too
    // large and left unread, while one of 100 is read.
    if (static_cast<std::uint64_t>(*size) > limit) return {true, true, std::nullopt};
    std::string bytes(static_cast<std::size_t>(*size), '\0');
    // A short read gives no Bytes, so part of a list is not judged as if it were the whole.
    if (source.Read(bytes.data(), bytes.size()) != bytes.size()) return {true, false, std::nullopt};
    return {true, false, std::move(bytes)};
}

TSealJudgement JudgeSeal(const TSealFileReader& read, std::span<const TArchiveUnderSeal> present,
                         const std::optional<TSealKey>& key, const IUpdateCrypto& crypto, const TSealJudging& judging) {
    TSealJudgement judgement;
    judgement.Archives.resize(present.size());
    if (present.empty()) return judgement;
    // An exception replaces any verdict reached so far; its Concerned of 0 is a valid index
    // because `present` is not empty here.
    try {
        const TSealFile list = read(kSealListName, kMaxSealListBytes);
        // Without a key a missing list passes, with Checked left false. A list that is present but
        // unreadable goes on and fails, as does a missing one when there is a key.
        if (!key && !list.Present) return judgement;
        judgement.Checked = true;
        const std::vector<TSealLine> lines = TrustedLines(read, key, list, crypto, judgement);
        JudgeListed(present, lines, crypto, judging, judgement);
    } catch (const std::exception& error) {
        // As the check of the archives stores an exception: the run stops with its message.
        judgement.Verdict = {error.what(), 0, TSealFault::None};
    }
    return judgement;
}
