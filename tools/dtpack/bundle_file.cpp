#include "dtpack/bundle_file.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "dtpack/pack_error.h"
#include "dtpack/seal_crypto.h"
#include "dtpack/utf8_path.h"
#include "engine/update_archives.h"

namespace dtpack {

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> ReadAt(std::ifstream& in, std::uint64_t offset, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

}  // namespace

bool SetupFile::AsBuilt() const {
    return !DescriptorBytes.empty() && DescriptorBytes == EncodeBundleDescriptor({});
}

SetupFile ReadSetupFile(const fs::path& file) {
    SetupFile setup;
    setup.Path = file;
    std::error_code error;
    setup.Size = fs::file_size(file, error);
    std::ifstream in(file, std::ios::binary);
    if (error || !in) throw PackError("cannot read " + Quoted(file));
    setup.Layout = ReadPeLayout(ReadAt(in, 0, kBundleHeaderBytes));
    if (!setup.Layout || !setup.Layout->DescriptorAt) return setup;
    setup.DescriptorBytes = ReadAt(in, *setup.Layout->DescriptorAt, kBundleDescriptorBytes);
    setup.Descriptor = DecodeBundleDescriptor(setup.DescriptorBytes);
    return setup;
}

bool IsBundle(const fs::path& file) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return false;
    const SetupFile setup = ReadSetupFile(file);
    return !setup.DescriptorBytes.empty() && !setup.AsBuilt();
}

std::string CarriedName(const fs::path& bundle, std::string_view name) {
    return Utf8FromPath(bundle) + "\\" + std::string(name);
}

std::vector<std::string> BundleProblems(const SetupFile& bundle) {
    const std::string damaged = ": the installer stops before it writes any file, calling it damaged";
    if (!bundle.Descriptor || bundle.Descriptor->Parts.empty() || bundle.Descriptor->ImageEnd < bundle.Layout->ImageEnd)
        return {"its descriptor is damaged" + damaged};
    const TBundleDescriptor& descriptor = *bundle.Descriptor;
    const TBundleSizeVerdict sized = JudgeBundleSize(*bundle.Layout, descriptor, bundle.Size);
    if (!sized.Sound)
        return {sized.CutPart ? CarriedName(bundle.Path, descriptor.Parts[*sized.CutPart].Name) + " is cut short" + damaged
                              : "it is " + std::to_string(bundle.Size) + " bytes long, not as its descriptor says" + damaged};
    std::vector<std::string> problems;
    if (Sha256OfRanges(bundle.Path, ImageDigestRanges(*bundle.Layout, descriptor.ImageEnd)) != descriptor.ImageDigest)
        problems.push_back("its image or descriptor differs from what the descriptor's SHA-256 says" + damaged);
    const TBundlePart& last = descriptor.Parts.back();
    std::ifstream in(bundle.Path, std::ios::binary);
    const std::uint64_t partsEnd = last.Offset + last.Size;
    const std::vector<std::uint8_t> padding = ReadAt(in, partsEnd, static_cast<std::size_t>(descriptor.BundleEnd - partsEnd));
    if (!std::all_of(padding.begin(), padding.end(), [](std::uint8_t b) { return b == 0; }))
        problems.push_back("the bytes after its last part are not zero" + damaged);
    for (const TBundlePart& part : descriptor.Parts) {
        const TByteRange range{part.Offset, part.Size};
        if (Sha256OfRanges(bundle.Path, {&range, 1}) != part.Digest)
            problems.push_back(CarriedName(bundle.Path, part.Name) + ": its SHA-256 differs from the descriptor's" + damaged);
    }
    return problems;
}

std::vector<ArchiveSource> CarriedArchives(const SetupFile& bundle) {
    std::vector<ArchiveSource> archives;
    if (!bundle.Descriptor) return archives;
    for (const TUpdateArchive& archive : kUpdateArchives)
        if (const TBundlePart* part = FindBundlePart(*bundle.Descriptor, archive.FileName))
            archives.push_back({bundle.Path, CarriedName(bundle.Path, archive.FileName), std::string(archive.FileName),
                                part->Offset, part->Size});
    return archives;
}

}  // namespace dtpack
