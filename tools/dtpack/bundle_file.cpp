/*
 * Turns a setup.exe into a SetupFile (layout, descriptor and carried key) and answers from it
 * whether it carries an update, whether its bytes are intact, and where its archives lie.
 * ReadSetupFile must run first; JudgeBundleFile and CarriedArchives work from its result. Judging
 * opens the path again, since a SetupFile holds no open stream.
 */
#include "dtpack/bundle_file.h"

#include <fstream>
#include <system_error>

#include "dtpack/pack_error.h"
#include "dtpack/seal_crypto.h"
#include "dtpack/stream_byte_source.h"
#include "dtpack/utf8_path.h"
#include "engine/seal_key_image.h"
#include "engine/update_archives.h"

namespace dtpack {

namespace fs = std::filesystem;

bool SetupFile::AsBuilt() const {
    return !Reading.DescriptorBytes.empty() && Reading.DescriptorBytes == EncodeBundleDescriptor({});
}

SetupFile ReadSetupFile(const fs::path& file) {
    SetupFile setup;
    setup.Path = file;
    setup.Shown = Utf8FromPath(file);
    std::error_code error;
    std::ifstream in(file, std::ios::binary);
    // A directory is tested for by itself because on POSIX systems opening one can succeed and
    // only the reading fails.
    if (fs::is_directory(file, error) || !in) throw PackError("cannot read " + Quoted(file));
    StreamByteSource source(in);
    setup.Reading = ReadBundle(source, setup.Shown);
    if (setup.Reading.Verdict.Fault == TBundleFault::Unreadable) throw PackError("cannot read " + Quoted(file));
    if (setup.Reading.Layout) setup.Key = SealKeyOfImage(source, *setup.Reading.Layout);
    return setup;
}

bool IsBundle(const fs::path& file) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return false;
    const SetupFile setup = ReadSetupFile(file);
    return !setup.Reading.DescriptorBytes.empty() && !setup.AsBuilt();
}

TBundleVerdict JudgeBundleFile(const SetupFile& bundle) {
    // A fault found while reading the descriptor is final: without a sound descriptor there are no
    // parts to check the bytes against.
    if (bundle.Reading.Verdict.Fault != TBundleFault::None) return bundle.Reading.Verdict;
    std::ifstream in(bundle.Path, std::ios::binary);
    if (!in) throw PackError("cannot read " + Quoted(bundle.Path));
    StreamByteSource source(in);
    return CheckBundleBytes(source, bundle.Reading, bundle.Shown, *SystemCrypto(), {});
}

std::vector<ArchiveSource> CarriedArchives(const SetupFile& bundle) {
    std::vector<ArchiveSource> archives;
    const std::optional<TBundleDescriptor>& descriptor = bundle.Reading.Descriptor;
    if (!descriptor) return archives;
    // The order comes from kUpdateArchives, whatever order the descriptor names its parts in; an
    // archive that is not carried is skipped.
    for (const TUpdateArchive& archive : kUpdateArchives)
        if (const TBundlePart* part = FindBundlePart(*descriptor, archive.FileName))
            archives.push_back({bundle.Path, CarriedPath(bundle.Shown, archive.FileName), std::string(archive.FileName),
                                part->Offset, part->Size});
    return archives;
}

}  // namespace dtpack
