/*
 * Turns raw bytes into the two structures a bundle is judged by, and a descriptor back into bytes.
 * The PE headers yield the layout, which says where the descriptor lies; the decoded descriptor
 * says where the image and the parts end. Both together give the ranges the image digest covers
 * and the verdict on the file's length. No function here reads a file: callers pass in bytes and
 * sizes they already have.
 */
#include "engine/bundle_format.h"

#include <algorithm>
#include <cstring>

#include "engine/little_endian.h"

namespace {

constexpr std::string_view kMagic = "DTBUNDLE";
constexpr std::uint32_t kFormat = 1;
constexpr std::size_t kPartsAt = 64;
constexpr std::size_t kPartBytes = 64;

// subspan checks no bounds, so a caller must have compared the position and width with the
// buffer's length first.
std::uint64_t Get(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width) {
    return LittleEndian(bytes.subspan(at, width));
}

void Put(std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t width, std::uint64_t value) {
    PutLittleEndian(std::span(bytes).subspan(at, width), value);
}

}  // namespace

std::optional<TPeLayout> ReadPeLayout(std::span<const std::uint8_t> header) {
    if (header.size() < 0x40 || header[0] != 'M' || header[1] != 'Z') return std::nullopt;
    const std::uint64_t pe = Get(header, 0x3C, 4);
    // The 24 bytes are the 4-byte signature and the 20-byte file header. The position comes from a
    // 32-bit field but is held in 64 bits, so adding to it cannot wrap round.
    if (pe + 24 > header.size() || std::memcmp(header.data() + pe, "PE\0\0", 4) != 0) return std::nullopt;
    const std::uint64_t sections = Get(header, pe + 6, 2);
    const std::uint64_t optionalSize = Get(header, pe + 20, 2);
    const std::uint64_t optional = pe + 24;
    // PE32+ with the certificate table's entry among its directories.
    if (optionalSize < 152 || optional + optionalSize > header.size() || Get(header, optional, 2) != 0x20B ||
        Get(header, optional + 108, 4) < 5)
        return std::nullopt;
    TPeLayout layout;
    layout.SymbolsAt = static_cast<std::uint32_t>(Get(header, pe + 12, 4));
    layout.ChecksumAt = optional + 64;
    // Data directories start 112 bytes into a PE32+ optional header, 8 bytes each. The certificate
    // table is entry 4, bytes 144 to 151, hence the minimum of 152 bytes and five directories
    // above.
    layout.CertEntryAt = optional + 112 + 4 * 8;
    layout.CertOffset = static_cast<std::uint32_t>(Get(header, layout.CertEntryAt, 4));
    layout.CertSize = static_cast<std::uint32_t>(Get(header, layout.CertEntryAt + 4, 4));
    layout.ResourcesRva = static_cast<std::uint32_t>(Get(header, optional + 112 + 2 * 8, 4));
    const std::uint64_t table = optional + optionalSize;
    if (sections == 0 || table + sections * 40 > header.size()) return std::nullopt;
    for (std::uint64_t i = 0; i < sections; ++i) {
        const std::uint64_t at = table + i * 40;
        const std::uint64_t rawSize = Get(header, at + 16, 4);
        const std::uint64_t rawAt = Get(header, at + 20, 4);
        // A section without raw bytes is left out, since its file offset marks no data. Sections
        // at 1024 (512 bytes) and 1536 (1024 bytes) give an image end of 2560.
        if (rawSize > 0) layout.ImageEnd = std::max(layout.ImageEnd, rawAt + rawSize);
        layout.Sections.push_back({static_cast<std::uint32_t>(Get(header, at + 12, 4)),
                                   static_cast<std::uint32_t>(Get(header, at + 8, 4)), static_cast<std::uint32_t>(rawAt),
                                   static_cast<std::uint32_t>(rawSize)});
        // A section name of exactly 8 characters has no terminating zero, so the view is bounded
        // to 8 bytes before the zero is looked for.
        const std::string_view name(reinterpret_cast<const char*>(header.data() + at), 8);
        if (name.substr(0, name.find('\0')) == kBundleSectionName && rawSize >= kBundleDescriptorBytes)
            layout.DescriptorAt = rawAt;
    }
    return layout;
}

std::optional<TBundleDescriptor> DecodeBundleDescriptor(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kBundleDescriptorBytes ||
        std::string_view(reinterpret_cast<const char*>(bytes.data()), kMagic.size()) != kMagic ||
        Get(bytes, 8, 4) != kFormat)
        return std::nullopt;
    const std::uint64_t count = Get(bytes, 12, 4);
    // Bounds the part table before it is indexed: four parts end at 64 + 4 * 64 = 320, inside the
    // 512 bytes checked above.
    if (count > kMaxBundleParts) return std::nullopt;
    TBundleDescriptor descriptor;
    descriptor.ImageEnd = Get(bytes, 16, 8);
    descriptor.BundleEnd = Get(bytes, 24, 8);
    std::copy_n(bytes.begin() + kBundleDigestAt, descriptor.ImageDigest.size(), descriptor.ImageDigest.begin());
    // Where the next part must begin. With an image end of 1000 and parts of 100 and 50 bytes, the
    // offsets must be 1000 and 1100; a gap, an overlap or another order is refused.
    std::uint64_t next = descriptor.ImageEnd;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::size_t at = kPartsAt + i * kPartBytes;
        TBundlePart part;
        const auto* name = reinterpret_cast<const char*>(bytes.data() + at);
        part.Name.assign(name, std::find(name, name + kBundleNameBytes, '\0'));
        part.Offset = Get(bytes, at + 16, 8);
        part.Size = Get(bytes, at + 24, 8);
        std::copy_n(bytes.begin() + at + 32, part.Digest.size(), part.Digest.begin());
        if (part.Name.empty() || part.Offset != next || part.Size > kMaxBundleBytes) return std::nullopt;
        next += part.Size;
        descriptor.Parts.push_back(std::move(part));
    }
    // The unused bytes are zero: nothing in the descriptor goes unjudged.
    if (!std::all_of(bytes.begin() + kPartsAt + count * kPartBytes, bytes.begin() + kBundleDescriptorBytes,
                     [](std::uint8_t b) { return b == 0; }))
        return std::nullopt;
    // A descriptor without parts skips this test, so the empty one with both ends zero decodes.
    // Otherwise the stored end must be the padded one: 1000 + 150 bytes gives 1152.
    if (count > 0 && (descriptor.BundleEnd != BundleEndFor(descriptor.ImageEnd, next - descriptor.ImageEnd) ||
                      descriptor.BundleEnd > kMaxBundleBytes))
        return std::nullopt;
    return descriptor;
}

std::vector<std::uint8_t> EncodeBundleDescriptor(const TBundleDescriptor& descriptor) {
    // Starting from zeros pads short names and leaves the unused table entries zero, as the
    // decoder demands.
    std::vector<std::uint8_t> bytes(kBundleDescriptorBytes, 0);
    std::copy(kMagic.begin(), kMagic.end(), bytes.begin());
    Put(bytes, 8, 4, kFormat);
    Put(bytes, 12, 4, descriptor.Parts.size());
    Put(bytes, 16, 8, descriptor.ImageEnd);
    Put(bytes, 24, 8, descriptor.BundleEnd);
    std::copy(descriptor.ImageDigest.begin(), descriptor.ImageDigest.end(), bytes.begin() + kBundleDigestAt);
    for (std::size_t i = 0; i < descriptor.Parts.size(); ++i) {
        const TBundlePart& part = descriptor.Parts[i];
        const std::size_t at = kPartsAt + i * kPartBytes;
        std::copy_n(part.Name.begin(), std::min(part.Name.size(), kBundleNameBytes), bytes.begin() + at);
        Put(bytes, at + 16, 8, part.Offset);
        Put(bytes, at + 24, 8, part.Size);
        std::copy(part.Digest.begin(), part.Digest.end(), bytes.begin() + at + 32);
    }
    return bytes;
}

// Collects the fields to leave out, sorts them by offset and returns the gaps between them. With
// the checksum at 216, the certificate entry at 296, the descriptor at 2048 and an image end of
// 4096, the ranges run 0 to 216, 220 to 296, 304 to 2080 and 2112 to 4096.
std::vector<TByteRange> ImageDigestRanges(const TPeLayout& layout, std::uint64_t imageEnd) {
    std::vector<TByteRange> skipped{{layout.ChecksumAt, 4}, {layout.CertEntryAt, 8}};
    if (layout.DescriptorAt) skipped.push_back({*layout.DescriptorAt + kBundleDigestAt, 32});
    std::sort(skipped.begin(), skipped.end(), [](const TByteRange& a, const TByteRange& b) { return a.Offset < b.Offset; });
    std::vector<TByteRange> ranges;
    std::uint64_t from = 0;
    for (const TByteRange& skip : skipped) {
        if (skip.Offset > from) ranges.push_back({from, skip.Offset - from});
        from = std::max(from, skip.Offset + skip.Size);
    }
    if (imageEnd > from) ranges.push_back({from, imageEnd - from});
    return ranges;
}

TBundleSizeVerdict JudgeBundleSize(const TPeLayout& layout, const TBundleDescriptor& descriptor, std::uint64_t fileSize) {
    // Widened to 64 bits before the addition, as two 32-bit values may sum beyond 32 bits. A table
    // at 1152 of 800 bytes demands a file of 1952.
    const std::uint64_t expected =
        layout.CertOffset == 0 ? descriptor.BundleEnd : std::uint64_t{layout.CertOffset} + layout.CertSize;
    if (fileSize == expected && (layout.CertOffset == 0 || layout.CertOffset == descriptor.BundleEnd)) return {};
    TBundleSizeVerdict verdict{false, std::nullopt};
    // Decoded parts lie in ascending order, so the first one reaching past the file's end is where
    // it was cut. Parts ending at 1100 and 1150 in a file of 1120 bytes give index 1. A file that
    // holds every part whole leaves CutPart empty.
    for (std::size_t i = 0; i < descriptor.Parts.size(); ++i)
        if (fileSize < descriptor.Parts[i].Offset + descriptor.Parts[i].Size) {
            verdict.CutPart = i;
            break;
        }
    return verdict;
}

// The result points into the descriptor's own vector, so it is valid only while that vector lives
// unchanged. Of parts with equal names the first is found.
const TBundlePart* FindBundlePart(const TBundleDescriptor& descriptor, std::string_view name) {
    for (const TBundlePart& part : descriptor.Parts)
        if (part.Name == name) return &part;
    return nullptr;
}

std::uint64_t BundleEndFor(std::uint64_t imageEnd, std::uint64_t partsBytes) {
    // Integer division rounds up to a multiple of 8: 1150 becomes 1152, and 1152 stays.
    return (imageEnd + partsBytes + 7) / 8 * 8;
}
