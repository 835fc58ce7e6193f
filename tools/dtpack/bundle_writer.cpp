#include "dtpack/bundle_writer.h"

#include <fstream>
#include <system_error>

#include "dtpack/archive_inspect.h"
#include "dtpack/bundle_file.h"
#include "dtpack/pack_error.h"
#include "dtpack/platform.h"
#include "dtpack/printable.h"
#include "dtpack/seal_crypto.h"
#include "dtpack/temp_file.h"
#include "dtpack/utf8_path.h"
#include "engine/bundle_format.h"
#include "engine/seal_list.h"
#include "engine/update_archives.h"

namespace dtpack {

namespace fs = std::filesystem;

namespace {

// Only setup.exe as built: the descriptor is found, empty, and nothing follows the image (its
// sections, and the symbol table of a build that keeps one): no update, no certificate table.
SetupFile ReadPlainSetup(const fs::path& setup) {
    SetupFile file = ReadSetupFile(setup);
    const std::string name = Quoted(setup);
    if (!file.Layout || file.DescriptorBytes.empty() || !file.Descriptor)
        throw PackError(name + " is not this project's setup.exe: it has no descriptor section " +
                        std::string(kBundleSectionName));
    if (file.Descriptor->Parts.empty() && !file.AsBuilt())
        throw PackError(name + " was built from other sources than this dtpack (its descriptor is of another format): "
                               "bundle the setup.exe built with this dtpack");
    if (!file.AsBuilt())
        throw PackError(name + " already carries an update: bundle the setup.exe that the build made");
    if (file.Layout->CertOffset != 0)
        throw PackError(name + " is signed: bundle the unsigned setup.exe first, then sign the bundle "
                               "(scripts/sign-setup.sh), so that the signature covers the update");
    // A build that keeps its symbol table has it after the sections: part of the image.
    const bool symbolsLast = file.Layout->SymbolsAt != 0 && file.Layout->SymbolsAt >= file.Layout->ImageEnd;
    if (file.Size < file.Layout->ImageEnd || (file.Size > file.Layout->ImageEnd && !symbolsLast))
        throw PackError(name + " has " + std::to_string(file.Size - std::min(file.Size, file.Layout->ImageEnd)) +
                        " bytes after its image: not a setup.exe as the build makes it");
    return file;
}

// The archives of `dir` as `check` judges them together, refused as `check` refuses them.
std::vector<std::string> SoundArchivesIn(const fs::path& dir) {
    std::error_code error;
    if (!fs::is_directory(dir, error)) throw PackError(Quoted(dir) + " is not a folder");
    std::vector<std::string> names;
    std::vector<ArchiveSource> sources;
    for (const TUpdateArchive& archive : kUpdateArchives) {
        const fs::path file = dir / std::string(archive.FileName);
        if (!fs::exists(file, error)) continue;
        names.emplace_back(archive.FileName);
        sources.push_back(WholeFile(file));
    }
    if (names.empty()) throw PackError(Quoted(dir) + " holds neither UpdatesMap.dt nor UpdatesWork.dt");
    const std::vector<TInspection> run = InspectRun(sources);
    std::string reasons;
    for (std::size_t a = 0; a < run.size(); ++a) {
        for (const std::string& problem : run[a].Problems) reasons += "\n  " + sources[a].Shown + ": " + problem;
        if (!run[a].Verdict.Message.empty())
            reasons += "\n  " + sources[a].Shown + ": the installer stops before it writes any file, with the message: " +
                       Printable(run[a].Verdict.Message);
    }
    if (!reasons.empty()) throw PackError("the archives are refused, so nothing is bundled (see \"dtpack check\"):" + reasons);
    return names;
}

void CopyFileInto(const fs::path& file, std::uint64_t size, std::ostream& out) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    for (std::uint64_t left = size; left > 0;) {
        const auto chunk = static_cast<std::streamsize>(std::min<std::uint64_t>(left, buffer.size()));
        in.read(buffer.data(), chunk);
        if (in.gcount() != chunk) throw PackError("cannot read " + Quoted(file) + " whole");
        out.write(buffer.data(), chunk);
        left -= static_cast<std::uint64_t>(chunk);
    }
}

}  // namespace

BundleSummary WriteBundle(const fs::path& setup, const fs::path& out, const fs::path& dir,
                          const TUpdateIdentity& identity) {
    const SetupFile image = ReadPlainSetup(setup);
    std::vector<std::string> names = SoundArchivesIn(dir);
    std::error_code error;
    for (const std::string_view seal : {kSealListName, kSealSignatureName})
        if (fs::exists(dir / std::string(seal), error)) names.emplace_back(seal);

    const auto output = IdentityOf(out);
    if (output && (IdentityOf(setup) == output || IdentityOf(dir / names.front()) == output))
        throw PackError(Quoted(out) + " is one of the files to bundle: writing it would destroy that file");

    TBundleDescriptor descriptor;
    descriptor.Identity = identity;
    descriptor.ImageEnd = image.Size;
    std::uint64_t next = descriptor.ImageEnd;
    for (const std::string& name : names) {
        const fs::path file = dir / name;
        TBundlePart part;
        part.Name = name;
        part.Offset = next;
        part.Size = fs::file_size(file, error);
        if (error) throw PackError("cannot read " + Quoted(file));
        next += part.Size;
        descriptor.Parts.push_back(part);
    }
    descriptor.BundleEnd = BundleEndFor(descriptor.ImageEnd, next - descriptor.ImageEnd);
    if (descriptor.BundleEnd > kMaxBundleBytes)
        throw PackError("the bundle would be " + std::to_string(descriptor.BundleEnd) + " bytes: past " +
                        std::to_string(kMaxBundleBytes) +
                        " (4 GiB - 64 KiB): a signed file must stay below 4 GiB with its certificate table, which "
                        "follows the bundle at a 32-bit file offset, and osslsigncode refuses a larger one; ship "
                        "this update as a folder");
    for (TBundlePart& part : descriptor.Parts) part.Digest = Sha256OfFile(dir / part.Name);

    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(image.Size));
    {
        std::ifstream in(setup, std::ios::binary);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (in.gcount() != static_cast<std::streamsize>(bytes.size())) throw PackError("cannot read " + Quoted(setup));
    }
    const auto descriptorAt = static_cast<std::ptrdiff_t>(*image.Layout->DescriptorAt);
    const std::vector<std::uint8_t> unsigned_ = EncodeBundleDescriptor(descriptor);
    std::copy(unsigned_.begin(), unsigned_.end(), bytes.begin() + descriptorAt);
    // Hashed with the descriptor filled in but for its own digest, which the digest leaves out.
    std::vector<std::uint8_t> hashed;
    for (const TByteRange& range : ImageDigestRanges(*image.Layout, descriptor.ImageEnd))
        hashed.insert(hashed.end(), bytes.begin() + static_cast<std::ptrdiff_t>(range.Offset),
                      bytes.begin() + static_cast<std::ptrdiff_t>(range.Offset + range.Size));
    descriptor.ImageDigest = Sha256OfBytes(hashed);
    const std::vector<std::uint8_t> filled = EncodeBundleDescriptor(descriptor);
    std::copy(filled.begin(), filled.end(), bytes.begin() + descriptorAt);

    TempFile temp(out);
    std::ostream& stream = temp.Stream();
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    for (const TBundlePart& part : descriptor.Parts) CopyFileInto(dir / part.Name, part.Size, stream);
    stream.write("\0\0\0\0\0\0\0", static_cast<std::streamsize>(descriptor.BundleEnd - next));
    // What was copied is what was hashed: a file changed meanwhile stops the bundle.
    for (const TBundlePart& part : descriptor.Parts)
        if (Sha256OfFile(dir / part.Name) != part.Digest)
            throw PackError(Quoted(dir / part.Name) + " changed while it was bundled");
    temp.Commit();
    return {names, descriptor.BundleEnd};
}

}  // namespace dtpack
