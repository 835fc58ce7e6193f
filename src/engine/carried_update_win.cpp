#include "engine/carried_update_win.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "engine/copy_stream.h"
#include "engine/sha256_win.h"
#include "global/error_mode_win.h"
#include "global/long_path_win.h"
#include "global/ui_texts.h"

namespace {

// Reads `size` bytes at `offset`; fewer when the file ends.
std::vector<std::uint8_t> ReadAt(HANDLE file, std::uint64_t offset, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    TFileByteSource source(file, 0);
    if (!source.Seek(static_cast<std::int64_t>(offset))) return {};
    bytes.resize(source.Read(bytes.data(), bytes.size()));
    return bytes;
}

}  // namespace

std::string CarriedPath(const TCarriedUpdate& bundle, std::string_view name) {
    return bundle.Path + "\\" + std::string(name);
}

TFileRange PartBytes(const TCarriedUpdate& bundle, const TBundlePart& part) {
    return {bundle.File.Get(), static_cast<std::int64_t>(part.Offset), static_cast<std::int64_t>(part.Size)};
}

TCarriedUpdate OpenCarriedUpdate(const std::string& path, const std::vector<std::uint8_t>& loaded) {
    TCarriedUpdate bundle;
    bundle.Path = path;
    bundle.Concerned = path;
    {
        const QuietErrorMode quiet;
        bundle.File = UniqueHandle(CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    LARGE_INTEGER size{};
    if (!bundle.File || !GetFileSizeEx(bundle.File.Get(), &size)) {
        bundle.Error = texts::ArchiveReadError(path);
        return bundle;
    }
    bundle.Error = texts::ArchiveDamaged(path);
    const std::optional<TPeLayout> layout = ReadPeLayout(ReadAt(bundle.File.Get(), 0, kBundleHeaderBytes));
    if (!layout || !layout->DescriptorAt) return bundle;
    bundle.Layout = *layout;
    // Another file than the one the program was loaded from is no part of this program.
    const std::vector<std::uint8_t> descriptor = ReadAt(bundle.File.Get(), *layout->DescriptorAt, kBundleDescriptorBytes);
    if (descriptor != loaded) return bundle;
    bundle.Descriptor = DecodeBundleDescriptor(descriptor);
    if (!bundle.Descriptor || bundle.Descriptor->Parts.empty() || bundle.Descriptor->ImageEnd < layout->ImageEnd) {
        bundle.Descriptor.reset();
        return bundle;
    }
    const TBundleSizeVerdict sized =
        JudgeBundleSize(*layout, *bundle.Descriptor, static_cast<std::uint64_t>(size.QuadPart));
    if (!sized.Sound) {
        if (sized.CutPart) {
            bundle.Concerned = CarriedPath(bundle, bundle.Descriptor->Parts[*sized.CutPart].Name);
            bundle.Error = texts::ArchiveDamaged(bundle.Concerned);
        }
        bundle.Descriptor.reset();
        return bundle;
    }
    bundle.Error.clear();
    return bundle;
}

TCarriedVerdict CheckCarriedUpdate(const TCarriedUpdate& bundle, const std::function<void()>& processMessages) {
    const TBundleDescriptor& descriptor = *bundle.Descriptor;
    TCopyPacing pacing;
    pacing.Clock = [] { return static_cast<std::uint64_t>(GetTickCount64()); };
    pacing.IntervalMs = kProcessMessagesIntervalMs;
    pacing.OnTick = [&](std::int64_t) { processMessages(); };
    std::vector<char> buffer(kCopyBufferSize);
    const TCarriedVerdict damaged{texts::ArchiveDamaged(bundle.Path), bundle.Path};

    TSha256 image;
    TSha256Sink sink(image);
    for (const TByteRange& range : ImageDigestRanges(bundle.Layout, descriptor.ImageEnd)) {
        TFileByteSource source(
            TFileRange{bundle.File.Get(), static_cast<std::int64_t>(range.Offset), static_cast<std::int64_t>(range.Size)}, 0);
        if (CopyStream(source, sink, static_cast<std::int64_t>(range.Size), buffer, pacing) != TCopyResult::Done)
            return {texts::ArchiveReadError(bundle.Path), bundle.Path};
    }
    if (image.Finish() != descriptor.ImageDigest) return damaged;

    const TBundlePart& last = descriptor.Parts.back();
    const std::uint64_t partsEnd = last.Offset + last.Size;
    const std::vector<std::uint8_t> padding =
        ReadAt(bundle.File.Get(), partsEnd, static_cast<std::size_t>(descriptor.BundleEnd - partsEnd));
    if (padding.size() != descriptor.BundleEnd - partsEnd ||
        !std::all_of(padding.begin(), padding.end(), [](std::uint8_t b) { return b == 0; }))
        return damaged;

    for (const TBundlePart& part : descriptor.Parts) {
        const std::string path = CarriedPath(bundle, part.Name);
        const std::optional<TSha256Digest> digest = Sha256OfRange(PartBytes(bundle, part), buffer, pacing);
        if (!digest) return {texts::ArchiveReadError(path), path};
        if (*digest != part.Digest) return {texts::ArchiveDamaged(path), path};
        processMessages();
    }
    return {};
}

TSealFileReader CarriedSealFiles(const TCarriedUpdate& bundle) {
    return [&bundle](std::string_view name, std::size_t limit) -> TSealFile {
        const TBundlePart* part = FindBundlePart(*bundle.Descriptor, name);
        if (!part) return {};
        return ReadSealFile(PartBytes(bundle, *part), limit);
    };
}
