/*
 * Builds a bundle by appending the archives and seal files of a folder to a plain setup.exe and
 * filling in the descriptor inside its image. WriteBundle first checks the setup file and the
 * archives, then fixes the offset of each part, copies the parts while hashing them, and writes
 * the descriptor last, because it holds the digests. All of this goes to a temporary file, which
 * is read back and judged before it takes the output's name. The parts and the descriptor's parts
 * are two lists that share their indexes.
 */
#include "dtpack/bundle_writer.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "dtpack/archive_inspect.h"
#include "dtpack/bundle_file.h"
#include "dtpack/dtpack_texts.h"
#include "dtpack/pack_error.h"
#include "dtpack/platform.h"
#include "dtpack/printable.h"
#include "dtpack/seal_crypto.h"
#include "dtpack/stream_byte_source.h"
#include "dtpack/temp_file.h"
#include "dtpack/update_folder.h"
#include "dtpack/utf8_path.h"
#include "engine/bundle_format.h"
#include "engine/bundle_judgement.h"
#include "engine/seal_judgement.h"
#include "engine/seal_list.h"

namespace dtpack {

namespace fs = std::filesystem;

namespace {

// Only setup.exe as built: the descriptor is found, empty, and nothing follows the image (its
// sections, and the symbol table of a build that keeps one): no update, no certificate table.
SetupFile ReadPlainSetup(const fs::path& setup) {
    SetupFile file = ReadSetupFile(setup);
    const std::string name = Quoted(setup);
    const std::optional<TPeLayout>& layout = file.Reading.Layout;
    // This test comes first because the later ones dereference the layout.
    if (!layout || file.Reading.DescriptorBytes.empty() || !file.Reading.Descriptor)
        throw PackError(name + " is not this project's setup.exe: it has no descriptor section " +
                        std::string(kBundleSectionName));
    if (!file.AsBuilt())
        throw PackError(name + " already carries an update: bundle the setup.exe that the build made");
    if (layout->CertOffset != 0)
        throw PackError(name + " is signed: bundle the unsigned setup.exe first, then sign the bundle "
                               "(scripts/sign-setup.sh), so that the signature covers the update");
    // A build that keeps its symbol table has it after the sections: part of the image.
    const std::uint64_t size = file.Reading.FileSize;
    // Bytes past ImageEnd are accepted only when the symbol table starts there or later. With
    // ImageEnd 1000 and a size of 1200, SymbolsAt 1000 passes, while SymbolsAt 0 (no table) is
    // refused for 200 bytes after the image.
    const bool symbolsLast = layout->SymbolsAt != 0 && layout->SymbolsAt >= layout->ImageEnd;
    if (size < layout->ImageEnd || (size > layout->ImageEnd && !symbolsLast))
        throw PackError(name + " has " + std::to_string(size - std::min(size, layout->ImageEnd)) +
                        " bytes after its image: not a setup.exe as the build makes it");
    return file;
}

// The archives of `dir` as `check` judges them together, refused as `check` refuses them.
std::vector<FolderFile> SoundArchivesIn(const fs::path& dir) {
    const std::vector<FolderFile> archives = ArchivesInFolder(dir);
    std::vector<ArchiveSource> sources;
    for (const FolderFile& archive : archives) {
        sources.push_back(WholeFile(archive.File));
        // The same Name becomes the part's name in WriteBundle, so the archive is judged under the
        // name it will be carried by.
        sources.back().Name = archive.Name;
    }
    // The reasons of the whole run are gathered before anything is thrown, so one attempt shows
    // what is wrong in both places: the problems found and the message the installer would stop
    // with.
    const std::vector<TInspection> run = InspectRun(sources);
    std::string reasons;
    for (std::size_t a = 0; a < run.size(); ++a) {
        for (const std::string& problem : run[a].Problems) reasons += "\n  " + sources[a].Shown + ": " + problem;
        if (!run[a].Verdict.Message.empty())
            reasons += "\n  " + sources[a].Shown + ": " + texts::InstallerStops(Printable(run[a].Verdict.Message));
    }
    if (!reasons.empty()) throw PackError("the archives are refused, so nothing is bundled (see \"dtpack check\"):" + reasons);
    return archives;
}

// One file the bundle carries: an archive, copied from its file, or a seal file, read already.
struct Carried {
    std::string Name;
    fs::path File;
    // Whether this is set also tells the two kinds apart: RefuseWhatTheInstallerRefuses takes a
    // part without Bytes for an archive and hands it to the seal's judgement.
    std::optional<std::string> Bytes;
};

std::string ReadWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw PackError("cannot read " + Quoted(file));
    std::ostringstream bytes;
    // For an empty file this insertion sets failbit on `bytes`, not on `in`, so the result is an
    // empty string and no error; bad() below catches a real read failure.
    bytes << in.rdbuf();
    if (in.bad()) throw PackError("cannot read " + Quoted(file));
    return std::move(bytes).str();
}

// Hands every byte copied to the bundle and to its part's hash: each part is read once, and its
// digest is that of the bytes written.
class HashingSink final : public IByteSink {
public:
    HashingSink(std::ostream& out, ISha256Hash& hash) : out_(out), hash_(hash) {}
    bool Write(const void* data, std::size_t size) override {
        // Hashed before it is written, so after a failed write the hash is ahead of the file. That
        // does no harm because CopyPart throws then and the digest is dropped.
        hash_.Update(std::span(static_cast<const std::uint8_t*>(data), size));
        out_.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        return out_.good();
    }

private:
    // Both are borrowed and must outlive the sink; CopyPart creates the hash before it for that
    // reason.
    std::ostream& out_;
    ISha256Hash& hash_;
};

TSha256Digest CopyPart(const Carried& part, std::uint64_t size, std::ostream& out, const IUpdateCrypto& crypto) {
    const std::unique_ptr<ISha256Hash> hash = crypto.NewSha256();
    HashingSink sink(out, *hash);
    // A seal file is written from memory, so the bytes carried are the ones whose size was used
    // for the layout, even if the file on disk has changed since.
    if (part.Bytes) {
        if (!sink.Write(part.Bytes->data(), part.Bytes->size())) throw PackError("cannot write the bundle (is the disk full?)");
        return hash->Finish();
    }
    std::ifstream in(part.File, std::ios::binary);
    if (!in) throw PackError("cannot read " + Quoted(part.File));
    StreamByteSource source(in);
    std::vector<char> buffer(1 << 20);
    // The size is the one measured when the offsets were laid out. Copying exactly that many bytes
    // keeps the parts that follow at the offsets the descriptor gives them; a file that has become
    // shorter ends in ReadFailed.
    switch (CopyStream(source, sink, static_cast<std::int64_t>(size), buffer)) {
        case TCopyResult::Done: break;
        case TCopyResult::ReadFailed: throw PackError("cannot read " + Quoted(part.File) + " whole: it changed while it was bundled");
        case TCopyResult::WriteFailed: throw PackError("cannot write the bundle (is the disk full?)");
    }
    return hash->Finish();
}

// The bundle as written, judged as every user's run will judge it before its first write: its own
// bytes against its descriptor, and the seal it carries with the key the program carries. Each
// refusal in the vendor's terms, with the command that mends it.
void RefuseWhatTheInstallerRefuses(const fs::path& written, const fs::path& out, const SetupFile& setup, const fs::path& dir,
                                   const std::vector<Carried>& parts, const TBundleDescriptor& descriptor,
                                   const IUpdateCrypto& crypto, RefusedSeal refusedSeal) {
    // Opened anew from disk, so that what is judged is the file and not the data still held in
    // memory. The caller must have flushed its own stream before.
    std::ifstream in(written, std::ios::binary);
    if (!in) throw PackError("cannot read the bundle written, " + Quoted(written));
    StreamByteSource source(in);
    const std::string shown = Utf8FromPath(written);
    const TBundleReading reading = ReadBundle(source, shown);
    TBundleVerdict bytes = reading.Verdict;
    if (bytes.Fault == TBundleFault::None) bytes = CheckBundleBytes(source, reading, shown, crypto, {}, {}, true);
    if (bytes.Fault != TBundleFault::None)
        throw PackError("the bundle written is not as its descriptor says: " + texts::BundleFaultSays(bytes, reading.FileSize));
    // Carry skips only the judgement of the seal; the bytes have been checked against the
    // descriptor by now in either case.
    if (refusedSeal == RefusedSeal::Carry) return;

    std::vector<TArchiveUnderSeal> archives;
    // parts[i] and descriptor.Parts[i] are the same part, so the digest taken while copying serves
    // here and no archive is read again. The path shown is built from `out`, the name the user
    // knows, not from the temporary file.
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (!parts[i].Bytes)
            archives.push_back({parts[i].Name, CarriedPath(Utf8FromPath(out), parts[i].Name), nullptr, descriptor.Parts[i].Digest});
    // Serves the seal files from memory. A file over the limit is reported as there but too large,
    // without its bytes; a name that is not carried gives a default TSealFile. It must be asked
    // for seal files only, since an archive has no Bytes to dereference.
    const TSealFileReader seal = [&](std::string_view name, std::size_t limit) -> TSealFile {
        for (const Carried& part : parts)
            if (part.Name == name) return part.Bytes->size() > limit ? TSealFile{true, true, {}} : TSealFile{true, false, part.Bytes};
        return {};
    };
    TSealJudging judging;
    judging.EveryArchive = true;
    const TSealJudgement judgement = JudgeSeal(seal, archives, setup.Key, crypto, judging);
    if (judgement.Verdict.Message.empty()) return;
    const std::string sealCommand = "dtpack seal " + Quoted(dir) + (setup.Key ? " --key PRIVATE.pem" : "");
    std::string reasons;
    // A fault of the list itself is reported alone: with no usable list, a verdict on the single
    // archives would add nothing.
    if (judgement.ListFault != TSealFault::None)
        reasons += "\n  " + texts::SealRefusal(judgement.ListFault, {}, Quoted(setup.Path), sealCommand);
    else
        for (std::size_t i = 0; i < archives.size(); ++i)
            if (judgement.Archives[i] && *judgement.Archives[i] != TSealFault::None)
                reasons += "\n  " + texts::SealRefusal(*judgement.Archives[i], archives[i].FileName, Quoted(setup.Path), sealCommand);
    reasons += "\n  " + texts::InstallerStops(judgement.Verdict.Message);
    throw PackError("the seal does not vouch for the update, so nothing is bundled: every user's run would refuse it:" +
                    reasons);
}

}  // namespace

BundleSummary WriteBundle(const fs::path& setup, const fs::path& out, const fs::path& dir, RefusedSeal refusedSeal) {
    const SetupFile image = ReadPlainSetup(setup);
    std::vector<Carried> parts;
    for (const FolderFile& archive : SoundArchivesIn(dir)) parts.push_back({archive.Name, archive.File, std::nullopt});
    // The seal files follow the archives, the list before its signature; one that is not in the
    // folder is left out, so a bundle without a seal gets as far as the judgement.
    for (const std::string_view seal : {kSealListName, kSealSignatureName})
        if (const std::optional<fs::path> file = FindAsWindows(dir, seal)) parts.push_back({std::string(seal), *file, ReadWhole(*file)});

    // Compared by identity, so a link or another spelling of an input's path is caught as well.
    // This has to come before the temporary file is made, since the commit would replace that
    // input.
    if (const auto output = IdentityOf(out)) {
        bool input = IdentityOf(setup) == output;
        for (const Carried& part : parts) input = input || IdentityOf(part.File) == output;
        if (input) throw PackError(Quoted(out) + " is one of the files to bundle: writing it would destroy that file");
    }

    TBundleDescriptor descriptor;
    // The whole file counts as image here, not just layout->ImageEnd, so that a trailing symbol
    // table is kept and the parts start behind it.
    descriptor.ImageEnd = image.Reading.FileSize;
    // Parts lie end to end: after an image of 1000 bytes, parts of 300 and 50 bytes get the
    // offsets 1000 and 1300, and `next` ends at 1350.
    std::uint64_t next = descriptor.ImageEnd;
    for (const Carried& carried : parts) {
        TBundlePart part;
        part.Name = carried.Name;
        part.Offset = next;
        std::error_code error;
        part.Size = carried.Bytes ? carried.Bytes->size() : fs::file_size(carried.File, error);
        if (error) throw PackError("cannot read " + Quoted(carried.File));
        next += part.Size;
        descriptor.Parts.push_back(part);
    }
    descriptor.BundleEnd = BundleEndFor(descriptor.ImageEnd, next - descriptor.ImageEnd);
    // Tested on the planned size, before a byte is copied, so an update that is too large fails
    // early.
    if (descriptor.BundleEnd > kMaxBundleBytes)
        throw PackError("the bundle would be " + std::to_string(descriptor.BundleEnd) + " bytes: past " +
                        std::to_string(kMaxBundleBytes) +
                        " (4 GiB - 64 KiB): a signed file must stay below 4 GiB with its certificate table, which "
                        "follows the bundle at a 32-bit file offset, and osslsigncode refuses a larger one; ship "
                        "this update as a folder");

    // The image is kept in memory because its digest is taken later over this copy, once the
    // descriptor has been put into it.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(descriptor.ImageEnd));
    {
        std::ifstream in(setup, std::ios::binary);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (in.gcount() != static_cast<std::streamsize>(bytes.size())) throw PackError("cannot read " + Quoted(setup));
    }
    const std::unique_ptr<IUpdateCrypto> crypto = SystemCrypto();
    TempFile temp(out);
    std::ostream& stream = temp.Stream();
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Must run before the descriptor is encoded, as it fills in the digests that the descriptor
    // names.
    for (std::size_t i = 0; i < parts.size(); ++i)
        descriptor.Parts[i].Digest = CopyPart(parts[i], descriptor.Parts[i].Size, stream, *crypto);
    // Zeros fill the gap between the last part and BundleEnd. The literal holds eight zero bytes,
    // counting its terminator, and the gap must not exceed that.
    stream.write("\0\0\0\0\0\0\0", static_cast<std::streamsize>(descriptor.BundleEnd - next));

    // The descriptor, now that the parts' digests are known, and the image's digest over it but for
    // its own digest, which the digest leaves out.
    const auto descriptorAt = static_cast<std::ptrdiff_t>(*image.Reading.Layout->DescriptorAt);
    const std::vector<std::uint8_t> undigested = EncodeBundleDescriptor(descriptor);
    std::copy(undigested.begin(), undigested.end(), bytes.begin() + descriptorAt);
    const std::unique_ptr<ISha256Hash> hash = crypto->NewSha256();
    // Hashes the patched copy in memory, not the file, whose descriptor is still the one copied
    // from setup.exe.
    for (const TByteRange& range : ImageDigestRanges(*image.Reading.Layout, descriptor.ImageEnd))
        hash->Update(std::span(bytes).subspan(static_cast<std::size_t>(range.Offset), static_cast<std::size_t>(range.Size)));
    descriptor.ImageDigest = hash->Finish();
    const std::vector<std::uint8_t> filled = EncodeBundleDescriptor(descriptor);
    // Goes back over the descriptor written with the image. It must encode to the same length as
    // before, or it would run into the image bytes behind it.
    stream.seekp(descriptorAt);
    stream.write(reinterpret_cast<const char*>(filled.data()), static_cast<std::streamsize>(filled.size()));
    // The judgement opens the file through another stream and would miss bytes still buffered in
    // this one. The test below also catches an earlier failed write, such as that of the image or
    // the padding, since a stream stays failed.
    stream.flush();
    if (!stream) throw PackError("cannot write " + Quoted(temp.Path()) + " (is the disk full?)");

    RefuseWhatTheInstallerRefuses(temp.Path(), out, image, dir, parts, descriptor, *crypto, refusedSeal);
    // Last of all steps that can refuse: until here an exception leaves an old `out` in place.
    temp.Commit();
    BundleSummary summary{{}, descriptor.BundleEnd};
    for (const Carried& part : parts) summary.Parts.push_back({part.Name, part.File});
    return summary;
}

}  // namespace dtpack
