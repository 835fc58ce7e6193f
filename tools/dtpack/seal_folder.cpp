/*
 * Seals a folder of archives with a list of their SHA-256 digests, signed when a private key is
 * given, and judges the seal of a folder or a bundle. SealFolder inspects and hashes the archives
 * before it writes anything. VerifyFolder and VerifyBundle gather the archives and a reader of the
 * seal's files, hand both to JudgeSeal and let VerdictLines word the result. They differ in where
 * the data comes from: open files for a folder, the descriptor and its parts for a bundle.
 */
#include "dtpack/seal_folder.h"

#include <deque>
#include <fstream>
#include <system_error>

#include "dtpack/archive_inspect.h"
#include "dtpack/bundle_file.h"
#include "dtpack/dtpack_texts.h"
#include "dtpack/pack_error.h"
#include "dtpack/seal_crypto.h"
#include "dtpack/stream_byte_source.h"
#include "dtpack/temp_file.h"
#include "dtpack/utf8_path.h"
#include "engine/seal_judgement.h"
#include "engine/seal_list.h"

namespace dtpack {

namespace fs = std::filesystem;

namespace {

void WriteReplacing(const fs::path& file, const std::string& bytes) {
    TempFile temp(file);
    temp.Stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    temp.Commit();
}

// The seal files of a folder, found as Windows finds them.
TSealFileReader SealFilesOf(const fs::path& dir) {
    // dir is copied into the closure, which is used after this function has returned. A name that
    // is not found gives a default TSealFile; one that is found but does not open gives a
    // different answer, so the two cases stay apart.
    return [dir](std::string_view name, std::size_t limit) -> TSealFile {
        const std::optional<fs::path> file = FindAsWindows(dir, name);
        if (!file) return {};
        std::ifstream in(*file, std::ios::binary);
        if (!in) return {true, false, std::nullopt};
        StreamByteSource source(in);
        return ReadSealFile(source, limit);
    };
}

// What the judgement says, a line each: the seal's files, each archive, and the installer's message.
SealVerdict VerdictLines(const TSealJudgement& judgement, std::span<const TArchiveUnderSeal> archives,
                         const std::string& keyNamed, bool keyed) {
    SealVerdict verdict;
    auto& lines = verdict.Lines;
    const std::string list(kSealListName), signature(kSealSignatureName);
    // Neither checked nor objected to: there is no seal, which is reported for each archive but
    // counts as sound.
    if (!judgement.Checked && judgement.Verdict.Message.empty()) {
        lines.push_back(list + ": " + std::string(texts::kUnsealed));
        for (const TArchiveUnderSeal& archive : archives) lines.push_back(archive.FileName + ": unsealed");
        verdict.Sound = true;
        return verdict;
    }
    const TSealFault fault = judgement.ListFault;
    if (fault == TSealFault::SignatureMissing) lines.push_back(signature + ": missing");
    else if (fault == TSealFault::SignatureInvalid) lines.push_back(signature + ": does not verify with " + keyNamed);
    else if (fault != TSealFault::None) lines.push_back(list + ": " + texts::SealFaultSays(fault));
    if (keyed && judgement.SignatureVerified) lines.push_back(signature + ": verifies with " + keyNamed);
    for (std::size_t i = 0; i < archives.size(); ++i) {
        const std::optional<TSealFault>& state = judgement.Archives[i];
        // archives and judgement.Archives run in step, and an archive without a state gets no
        // line. One whose state repeats the list's fault is worded as NotListed, since that fault
        // has its own line above: with SignatureInvalid for both, the signature's line tells it
        // and the archive's line uses the NotListed text.
        const bool listFault = state && *state == fault && fault != TSealFault::None;
        if (state)
            lines.push_back(archives[i].FileName + ": " + texts::SealFaultSays(listFault ? TSealFault::NotListed : *state));
    }
    if (!judgement.Verdict.Message.empty()) lines.push_back(texts::InstallerStops(judgement.Verdict.Message));
    // The installer's message alone decides, not the number or kind of lines above.
    verdict.Sound = judgement.Verdict.Message.empty();
    return verdict;
}

TSealJudging EveryArchive() {
    TSealJudging judging;
    judging.EveryArchive = true;
    return judging;
}

}  // namespace

SealSummary SealFolder(const fs::path& dir, const std::optional<fs::path>& privateKey) {
    // Read first, and once: a key that cannot sign stops the seal before the archives are read, and
    // its pass phrase is asked for once.
    std::optional<SigningKey> key;
    if (privateKey) key.emplace(*privateKey);
    SealSummary summary;
    summary.Archives = ArchivesInFolder(dir);
    std::string list;
    std::vector<ArchiveSource> archives;
    for (const FolderFile& archive : summary.Archives) {
        archives.push_back(WholeFile(archive.File));
        archives.back().Name = archive.Name;
    }
    // Judged together, as the run takes them: the second meets what the first leaves behind.
    const std::vector<TInspection> run = InspectRun(archives);
    // archives, run and summary.Archives share one index. The first archive with problems stops
    // the seal while the folder's old list and signature are still in place.
    for (std::size_t a = 0; a < archives.size(); ++a) {
        const TInspection& inspection = run[a];
        if (!inspection.Problems.empty()) {
            std::string reasons;
            for (const std::string& problem : inspection.Problems) reasons += "\n  " + problem;
            throw PackError(Quoted(archives[a].File) + " is broken, so it is not sealed (see \"dtpack check\"):" + reasons);
        }
        list += SealLine(Sha256OfFile(archives[a].File), summary.Archives[a].Name);
    }
    // An existing file is replaced under the spelling it has. With sha256sums in the folder,
    // writing SHA256SUMS on a case-sensitive file system would leave two files that Windows takes
    // for one name.
    const fs::path signature = FindAsWindows(dir, kSealSignatureName).value_or(dir / std::string(kSealSignatureName));
    const fs::path listFile = FindAsWindows(dir, kSealListName).value_or(dir / std::string(kSealListName));
    if (key) {
        // Signed before either file is written, so a failed signing leaves the old pair as it was.
        // The signature covers the same string that becomes the list, byte for byte.
        const std::string signed_ = key->Sign(list);
        WriteReplacing(listFile, list);
        WriteReplacing(signature, signed_);
        summary.Signed = true;
    } else {
        WriteReplacing(listFile, list);
        std::error_code error;
        // An old signature was made for the old list, so it does not stay beside the new one.
        // remove returns false without an error when there is none, so the flag is set only if a
        // file was removed.
        summary.StaleSignatureRemoved = fs::remove(signature, error);
        if (error) throw PackError("cannot remove the old " + Quoted(signature) + ": " + error.message());
    }
    return summary;
}

SealVerdict VerifyFolder(const fs::path& dir, const std::optional<fs::path>& publicKey) {
    const std::vector<FolderFile> found = ArchivesInFolder(dir);
    std::optional<TSealKey> key;
    if (publicKey) key = ReadSealPublicKey(*publicKey);
    // Deques, because archives keeps pointers into sources, and emplace_back on a growing vector
    // would move the earlier elements. files is declared first so that the streams are destroyed
    // after the sources that read from them.
    std::deque<std::ifstream> files;
    std::deque<StreamByteSource> sources;
    std::vector<TArchiveUnderSeal> archives;
    for (const FolderFile& archive : found) {
        files.emplace_back(archive.File, std::ios::binary);
        if (!files.back()) throw PackError("cannot read " + Quoted(archive.File));
        sources.emplace_back(files.back());
        // A source and no digest, as the archive is given by its bytes; VerifyBundle fills the two
        // the other way round.
        archives.push_back({archive.Name, Utf8FromPath(archive.File), &sources.back(), std::nullopt});
    }
    const std::unique_ptr<IUpdateCrypto> crypto = SystemCrypto();
    const TSealJudgement judgement = JudgeSeal(SealFilesOf(dir), archives, key, *crypto, EveryArchive());
    return VerdictLines(judgement, archives, publicKey ? Quoted(*publicKey) : std::string(), key.has_value());
}

SealVerdict VerifyBundle(const fs::path& bundle, const std::optional<fs::path>& publicKey) {
    const SetupFile file = ReadSetupFile(bundle);
    SealVerdict verdict;
    const TBundleVerdict bytes = JudgeBundleFile(file);
    if (bytes.Fault != TBundleFault::None) {
        verdict.Lines.push_back(file.Shown + ": " + texts::BundleFaultSays(bytes, file.Reading.FileSize));
        return verdict;
    }
    const TBundleDescriptor& descriptor = *file.Reading.Descriptor;
    std::vector<TArchiveUnderSeal> archives;
    for (const ArchiveSource& archive : CarriedArchives(file))
        archives.push_back({archive.Name, archive.Shown, nullptr, FindBundlePart(descriptor, archive.Name)->Digest});
    std::ifstream in(bundle, std::ios::binary);
    // Captures by reference, unlike the reader of SealFilesOf, because it is used only while this
    // function runs. Each range confines a read to one part of the shared stream, from its Offset
    // for Size bytes.
    const TSealFileReader carried = [&](std::string_view name, std::size_t limit) -> TSealFile {
        const TBundlePart* part = FindBundlePart(descriptor, name);
        if (!part) return {};
        StreamByteSource range(in, part->Offset, part->Size);
        return ReadSealFile(range, limit);
    };
    // The installer verifies with the key it carries; one built without a key is judged with the
    // key given, as a setup.exe built with it would judge the same update.
    std::optional<TSealKey> key = file.Key;
    std::string keyNamed = "the key " + file.Shown + " carries";
    if (!key && publicKey) {
        key = ReadSealPublicKey(*publicKey);
        keyNamed = Quoted(*publicKey);
    }
    const std::unique_ptr<IUpdateCrypto> crypto = SystemCrypto();
    // The parts were just found as the descriptor says: their digests are the descriptor's.
    const TSealJudgement judgement = JudgeSeal(carried, archives, key, *crypto, EveryArchive());
    // Replaces verdict as a whole, so it has to come before the lines added below.
    verdict = VerdictLines(judgement, archives, keyNamed, key.has_value());
    if (!file.Key && publicKey)
        verdict.Lines.push_back(file.Shown + ": carries no key: its own run checks a SHA256SUMS without the signature");
    // A seal that verifies with the carried key is still not sound for a caller who named another
    // one, so this overrides the judgement above.
    if (file.Key && publicKey && *file.Key != ReadSealPublicKey(*publicKey)) {
        verdict.Lines.push_back(file.Shown + ": carries another key than " + Quoted(*publicKey) +
                                ": its run verifies the seal with the key it carries");
        verdict.Sound = false;
    }
    return verdict;
}

}  // namespace dtpack
