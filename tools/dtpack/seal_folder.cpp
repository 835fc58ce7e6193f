#include "dtpack/seal_folder.h"

#include <fstream>
#include <functional>
#include <system_error>

#include "dtpack/archive_inspect.h"
#include "dtpack/bundle_file.h"
#include "dtpack/pack_error.h"
#include "dtpack/seal_crypto.h"
#include "dtpack/temp_file.h"
#include "dtpack/utf8_path.h"
#include "engine/seal_list.h"
#include "engine/update_archives.h"

namespace dtpack {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> ArchivesIn(const fs::path& dir) {
    std::error_code error;
    if (!fs::is_directory(dir, error)) throw PackError(Quoted(dir) + " is not a folder");
    std::vector<std::string> names;
    for (const TUpdateArchive& archive : kUpdateArchives) {
        const std::string name(archive.FileName);
        if (fs::exists(dir / name, error)) names.push_back(name);
    }
    if (names.empty()) throw PackError(Quoted(dir) + " holds neither UpdatesMap.dt nor UpdatesWork.dt");
    return names;
}

void WriteReplacing(const fs::path& file, const std::string& bytes) {
    TempFile temp(file);
    temp.Stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    temp.Commit();
}

struct SmallFile {
    bool Present = false;
    bool TooLarge = false;
    std::string Bytes;
};

// At most limit + 1 bytes are read, as the installer reads.
SmallFile ReadSmallFile(const fs::path& file, std::size_t limit) {
    std::error_code error;
    if (!fs::exists(file, error)) return {};
    std::ifstream in(file, std::ios::binary);
    if (!in) throw PackError("cannot read " + Quoted(file));
    std::string bytes(limit + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) throw PackError("cannot read " + Quoted(file));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    const bool tooLarge = bytes.size() > limit;
    return {true, tooLarge, tooLarge ? std::string() : std::move(bytes)};
}

// Where the seal's files and the archives are read: a folder, or a bundle.
struct SealSource {
    std::vector<std::string> Archives;  // the archives present, in the installer's order
    std::function<SmallFile(const std::string& name, std::size_t limit)> ReadSmall;
    std::function<TSha256Digest(const std::string& name)> Digest;
};

SealVerdict JudgeSeal(const SealSource& source, const std::optional<fs::path>& publicKey);

}  // namespace

SealSummary SealFolder(const fs::path& dir, const std::optional<fs::path>& privateKey) {
    // Read first, and once: a key that cannot sign stops the seal before the archives are read, and
    // its pass phrase is asked for once.
    std::optional<SigningKey> key;
    if (privateKey) key.emplace(*privateKey);
    SealSummary summary;
    summary.Archives = ArchivesIn(dir);
    std::string list;
    std::vector<ArchiveSource> archives;
    for (const std::string& name : summary.Archives) archives.push_back(WholeFile(dir / name));
    // Judged together, as the run takes them: the second meets what the first leaves behind.
    const std::vector<TInspection> run = InspectRun(archives);
    for (std::size_t a = 0; a < archives.size(); ++a) {
        const std::string& name = summary.Archives[a];
        const fs::path& archive = archives[a].File;
        const TInspection& inspection = run[a];
        if (!inspection.Problems.empty()) {
            std::string reasons;
            for (const std::string& problem : inspection.Problems) reasons += "\n  " + problem;
            throw PackError(Quoted(archive) + " is broken, so it is not sealed (see \"dtpack check\"):" + reasons);
        }
        list += SealLine(Sha256OfFile(archive), name);
    }
    const fs::path signature = dir / std::string(kSealSignatureName);
    if (key) {
        const std::string signed_ = key->Sign(list);
        WriteReplacing(dir / std::string(kSealListName), list);
        WriteReplacing(signature, signed_);
        summary.Signed = true;
    } else {
        WriteReplacing(dir / std::string(kSealListName), list);
        std::error_code error;
        summary.StaleSignatureRemoved = fs::remove(signature, error);
        if (error) throw PackError("cannot remove the old " + Quoted(signature) + ": " + error.message());
    }
    return summary;
}

SealVerdict VerifyFolder(const fs::path& dir, const std::optional<fs::path>& publicKey) {
    return JudgeSeal({ArchivesIn(dir), [&dir](const std::string& name, std::size_t limit) { return ReadSmallFile(dir / name, limit); },
                      [&dir](const std::string& name) { return Sha256OfFile(dir / name); }},
                     publicKey);
}

SealVerdict VerifyBundle(const fs::path& bundle, const std::optional<fs::path>& publicKey) {
    const SetupFile file = ReadSetupFile(bundle);
    SealVerdict verdict;
    for (const std::string& problem : BundleProblems(file)) verdict.Lines.push_back(Utf8FromPath(bundle) + ": " + problem);
    if (!verdict.Lines.empty()) return verdict;
    const TBundleDescriptor& descriptor = *file.Descriptor;
    SealSource source;
    for (const ArchiveSource& archive : CarriedArchives(file)) source.Archives.push_back(archive.Name);
    source.ReadSmall = [&](const std::string& name, std::size_t limit) -> SmallFile {
        const TBundlePart* part = FindBundlePart(descriptor, name);
        if (!part) return {};
        if (part->Size > limit) return {true, true, {}};
        std::ifstream in(bundle, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(part->Offset));
        std::string bytes(static_cast<std::size_t>(part->Size), '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (in.gcount() != static_cast<std::streamsize>(bytes.size())) throw PackError("cannot read " + Quoted(bundle));
        return {true, false, std::move(bytes)};
    };
    // The parts were just found as the descriptor says.
    source.Digest = [&](const std::string& name) { return FindBundlePart(descriptor, name)->Digest; };
    return JudgeSeal(source, publicKey);
}

namespace {

SealVerdict JudgeSeal(const SealSource& source, const std::optional<fs::path>& publicKey) {
    const std::vector<std::string>& archives = source.Archives;
    SealVerdict verdict;
    auto& lines = verdict.Lines;
    const SmallFile list = source.ReadSmall(std::string(kSealListName), kMaxSealListBytes);
    const std::string listName(kSealListName);
    std::vector<TSealLine> listed;
    if (!list.Present && !publicKey) {
        // A setup.exe built without a key checks a seal only when there is one.
        lines.push_back(listName + ": missing: the archives are unsealed; a setup.exe built without a key installs "
                                   "them unchecked, one built with a key refuses them");
        for (const std::string& name : archives) lines.push_back(name + ": unsealed");
        verdict.Sound = true;
        return verdict;
    }
    if (!list.Present) {
        lines.push_back(listName + ": missing");
    } else if (list.TooLarge) {
        lines.push_back(listName + ": larger than " + std::to_string(kMaxSealListBytes) +
                        " bytes: the installer reads nothing from it");
    } else {
        listed = ParseSealList(list.Bytes);
        if (listed.empty())
            lines.push_back(listName + ": not in the format of sha256sum, or names a file twice: the installer reads "
                                       "nothing from it");
    }
    if (publicKey && !listed.empty()) {
        const SmallFile signature = source.ReadSmall(std::string(kSealSignatureName), kMaxSealSignatureBytes);
        const std::string signatureName(kSealSignatureName);
        if (!signature.Present) {
            lines.push_back(signatureName + ": missing");
            listed.clear();
        } else if (signature.TooLarge || !SealVerifies(list.Bytes, signature.Bytes, *publicKey)) {
            lines.push_back(signatureName + ": does not verify with " + Quoted(*publicKey));
            listed.clear();
        } else {
            lines.push_back(signatureName + ": verifies with " + Quoted(*publicKey));
        }
    }
    bool sound = !listed.empty();
    for (const std::string& name : archives) {
        const std::optional<TSha256Digest> digest = ListedDigest(listed, name);
        if (!digest) {
            lines.push_back(name + ": not covered by the seal: the installer stops, its authenticity not confirmed");
            sound = false;
        } else if (source.Digest(name) != *digest) {
            lines.push_back(name + ": its SHA-256 differs from SHA256SUMS: the installer stops, calling it damaged");
            sound = false;
        } else {
            lines.push_back(name + ": OK");
        }
    }
    verdict.Sound = sound;
    return verdict;
}

}  // namespace

}  // namespace dtpack
