/*
 * Judges a bundle in two steps over one seekable source. ReadBundle takes the size, headers and
 * descriptor and stops at the first fault; CheckBundleBytes then hashes the contents. The second
 * step dereferences the layout and the descriptor and takes the last part without testing for
 * them, so it may only follow a reading whose verdict is sound. Both steps move the source's
 * position, and each read or range seeks to its own start first.
 */
#include "engine/bundle_judgement.h"

#include <algorithm>

#include "global/ui_texts.h"

namespace {

// Up to `size` bytes at `offset`; fewer where the file ends.
std::vector<std::uint8_t> ReadAt(ISeekableByteSource& file, std::uint64_t offset, std::size_t size) {
    // A failed seek gives an empty vector and a short read a shorter one, so callers recognise
    // both by the length.
    std::vector<std::uint8_t> bytes(size);
    if (!file.Seek(static_cast<std::int64_t>(offset))) return {};
    bytes.resize(file.Read(bytes.data(), bytes.size()));
    return bytes;
}

// A source of one range of the file.
class TRangeSource final : public IByteSource {
public:
    // A constructor returns no result, so a failed seek is remembered and Read then delivers
    // nothing, like a source cut short. The position belongs to the shared file: finish one range
    // before starting the next.
    TRangeSource(ISeekableByteSource& file, const TByteRange& range) : file_(file), left_(range.Size) {
        sought_ = file.Seek(static_cast<std::int64_t>(range.Offset));
    }
    std::size_t Read(void* buffer, std::size_t size) override {
        if (!sought_) return 0;
        // The minimum is taken in 64 bits and never exceeds size, so the cast loses nothing even
        // for a range beyond 4 GiB.
        const std::size_t got = file_.Read(buffer, static_cast<std::size_t>(std::min<std::uint64_t>(size, left_)));
        left_ -= got;
        return got;
    }

private:
    ISeekableByteSource& file_;
    std::uint64_t left_;
    bool sought_ = false;
};

// Adds to the hash without finishing it, so that the image's separate ranges can feed one digest.
bool HashRange(ISeekableByteSource& file, const TByteRange& range, ISha256Hash& hash, std::span<char> buffer,
               const TCopyPacing& pacing) {
    TRangeSource source(file, range);
    THashSink sink(hash);
    return CopyStream(source, sink, static_cast<std::int64_t>(range.Size), buffer, pacing) == TCopyResult::Done;
}

TBundleVerdict Damaged(TBundleFault fault, const std::string& path, std::optional<std::size_t> part = std::nullopt) {
    return {fault, part, texts::ArchiveDamaged(path), path};
}

}  // namespace

std::string CarriedPath(std::string_view bundle, std::string_view name) {
    return std::string(bundle) + "\\" + std::string(name);
}

// Fields are filled in as they are read, so a reading with a fault still holds what was found
// before it.
TBundleReading ReadBundle(ISeekableByteSource& file, const std::string& path, const std::vector<std::uint8_t>* loaded) {
    TBundleReading bundle;
    const std::optional<std::int64_t> size = file.Size();
    if (!size) {
        bundle.Verdict = {TBundleFault::Unreadable, std::nullopt, texts::ArchiveReadError(path), path};
        return bundle;
    }
    bundle.FileSize = static_cast<std::uint64_t>(*size);
    bundle.Layout = ReadPeLayout(ReadAt(file, 0, kBundleHeaderBytes));
    if (!bundle.Layout || !bundle.Layout->DescriptorAt) {
        bundle.Verdict = Damaged(TBundleFault::NoDescriptor, path);
        return bundle;
    }
    bundle.DescriptorBytes = ReadAt(file, *bundle.Layout->DescriptorAt, kBundleDescriptorBytes);
    bundle.Descriptor = DecodeBundleDescriptor(bundle.DescriptorBytes);
    // Compared before the decoded form is judged, so a descriptor that is both foreign and
    // malformed is reported as NotLoaded.
    if (loaded && bundle.DescriptorBytes != *loaded) {
        bundle.Verdict = Damaged(TBundleFault::NotLoaded, path);
        return bundle;
    }
    const TBundleDescriptor* descriptor = bundle.Descriptor ? &*bundle.Descriptor : nullptr;
    // An image end beyond the last section is accepted, since a symbol table may follow the
    // sections; one before it would leave section bytes out of the digest.
    if (!descriptor || descriptor->Parts.empty() || descriptor->ImageEnd < bundle.Layout->ImageEnd) {
        bundle.Verdict = Damaged(TBundleFault::DescriptorDamaged, path);
        return bundle;
    }
    const TBundleSizeVerdict sized = JudgeBundleSize(*bundle.Layout, *descriptor, bundle.FileSize);
    if (!sized.Sound && sized.CutPart)
        bundle.Verdict = Damaged(TBundleFault::PartCutShort, CarriedPath(path, descriptor->Parts[*sized.CutPart].Name),
                                 sized.CutPart);
    else if (!sized.Sound)
        bundle.Verdict = Damaged(TBundleFault::SizeDiffers, path);
    return bundle;
}

TBundleVerdict CheckBundleBytes(ISeekableByteSource& file, const TBundleReading& bundle, const std::string& path,
                                const IUpdateCrypto& crypto, const TCopyPacing& pacing,
                                const std::function<void()>& afterPart, bool partsKnown) {
    const TBundleDescriptor& descriptor = *bundle.Descriptor;
    std::vector<char> buffer(kCopyBufferSize);

    // The image comes first because its digest also covers the descriptor's part table: the
    // offsets, sizes and digests used below are then known to match it.
    const std::unique_ptr<ISha256Hash> image = crypto.NewSha256();
    for (const TByteRange& range : ImageDigestRanges(*bundle.Layout, descriptor.ImageEnd))
        if (!HashRange(file, range, *image, buffer, pacing))
            return {TBundleFault::Unreadable, std::nullopt, texts::ArchiveReadError(path), path};
    if (image->Finish() != descriptor.ImageDigest) return Damaged(TBundleFault::ImageDiffers, path);

    const TBundlePart& last = descriptor.Parts.back();
    const std::uint64_t partsEnd = last.Offset + last.Size;
    // The bundle end is rounded up to 8, so this is 0 to 7 bytes: parts ending at 1150 leave 2.
    // With no padding both tests below pass on an empty vector.
    const std::vector<std::uint8_t> padding = ReadAt(file, partsEnd, static_cast<std::size_t>(descriptor.BundleEnd - partsEnd));
    if (padding.size() != descriptor.BundleEnd - partsEnd ||
        !std::all_of(padding.begin(), padding.end(), [](std::uint8_t b) { return b == 0; }))
        return Damaged(TBundleFault::PaddingNotZero, path);

    // Image and padding are checked in either case; only the parts are passed over, and afterPart
    // is then not called.
    if (partsKnown) return {};
    for (std::size_t i = 0; i < descriptor.Parts.size(); ++i) {
        const TBundlePart& part = descriptor.Parts[i];
        const std::string carried = CarriedPath(path, part.Name);
        const std::unique_ptr<ISha256Hash> hash = crypto.NewSha256();
        if (!HashRange(file, {part.Offset, part.Size}, *hash, buffer, pacing))
            return {TBundleFault::PartUnreadable, i, texts::ArchiveReadError(carried), carried};
        if (hash->Finish() != part.Digest) return Damaged(TBundleFault::PartDiffers, carried, i);
        // Reached only by a part whose digest matched; a failing part returns before it.
        if (afterPart) afterPart();
    }
    return {};
}
