/*
 * Opens a bundle once and makes that one handle serve every later read: the headers and descriptor
 * first, then the check of all bytes and the seal files. A failed opening is reported through
 * Error and Concerned in the returned value, not by an exception, so a caller looks there before
 * going on. The later steps rely on the stored Layout and Descriptor.
 */
#include "engine/carried_update_win.h"

#include <windows.h>

#include "engine/update_crypto_win.h"
#include "global/error_mode_win.h"
#include "global/long_path_win.h"
#include "global/ui_texts.h"

TFileRange PartBytes(const TCarriedUpdate& bundle, const TBundlePart& part) {
    return {bundle.File.Get(), static_cast<std::int64_t>(part.Offset), static_cast<std::int64_t>(part.Size)};
}

TCarriedUpdate OpenCarriedUpdate(const std::string& path, const std::vector<std::uint8_t>& loaded) {
    TCarriedUpdate bundle;
    bundle.Path = path;
    // Concerned starts as the bundle, which suits a failed open; a fault found by ReadBundle
    // replaces it with the path its verdict names.
    bundle.Concerned = path;
    {
        const QuietErrorMode quiet;
        bundle.File = UniqueHandle(CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    if (!bundle.File) {
        bundle.Error = texts::ArchiveReadError(path);
        return bundle;
    }
    TFileByteSource file(bundle.File.Get(), 0);
    TBundleReading reading = ReadBundle(file, path, &loaded);
    if (reading.Verdict.Fault != TBundleFault::None) {
        bundle.Error = reading.Verdict.Message;
        bundle.Concerned = reading.Verdict.Concerned;
        return bundle;
    }
    bundle.Layout = *reading.Layout;
    bundle.Descriptor = std::move(reading.Descriptor);
    return bundle;
}

TCarriedVerdict CheckCarriedUpdate(const TCarriedUpdate& bundle, const std::function<void()>& processMessages) {
    TCopyPacing pacing;
    pacing.Clock = [] { return static_cast<std::uint64_t>(GetTickCount64()); };
    pacing.IntervalMs = kProcessMessagesIntervalMs;
    pacing.OnTick = [&](std::int64_t) { processMessages(); };
    // Rebuilt from what the opening stored, so ReadBundle is not run a second time.
    TBundleReading reading;
    reading.Layout = bundle.Layout;
    reading.Descriptor = bundle.Descriptor;
    TFileByteSource file(bundle.File.Get(), 0);
    const TBundleVerdict verdict =
        CheckBundleBytes(file, reading, bundle.Path, TCngUpdateCrypto(), pacing, processMessages);
    return {verdict.Message, verdict.Concerned};
}

TSealFileReader CarriedSealFiles(const TCarriedUpdate& bundle) {
    // The reader keeps a reference, so `bundle` must outlive it and still hold its Descriptor and
    // open File at each call.
    return [&bundle](std::string_view name, std::size_t limit) -> TSealFile {
        const TBundlePart* part = FindBundlePart(*bundle.Descriptor, name);
        if (!part) return {};
        return ReadSealFile(PartBytes(bundle, *part), limit);
    };
}
