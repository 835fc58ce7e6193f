// The judgement of a bundle's own bytes (an update carried inside setup.exe), as the run makes it
// before it trusts anything of it and as dtpack reports it: one code for both, reading the bundle
// through a byte source, hashing through the crypto seam.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bundle_format.h"
#include "engine/byte_stream.h"
#include "engine/copy_stream.h"
#include "engine/update_crypto.h"

// How messages and the log name a file the bundle carries: "<bundle>\UpdatesMap.dt".
std::string CarriedPath(std::string_view bundle, std::string_view name);

// What is wrong with a bundle's own bytes, in the order the run meets it.
enum class TBundleFault {
    None,
    Unreadable,         // the file cannot be read
    NoDescriptor,       // no PE32+ image with the descriptor's section
    NotLoaded,          // the descriptor is not the one the running program was loaded with
    DescriptorDamaged,  // no descriptor of this format, or one that carries nothing
    SizeDiffers,        // the file is longer or shorter than its descriptor says
    PartCutShort,       // the file ends inside a part (Part names it)
    ImageDiffers,       // the image or the descriptor differs from the descriptor's SHA-256
    PaddingNotZero,     // the bytes after the last part are not zero
    PartUnreadable,
    PartDiffers,        // a part's SHA-256 differs from the descriptor's
};

struct TBundleVerdict {
    TBundleFault Fault = TBundleFault::None;
    std::optional<std::size_t> Part;  // the part concerned, where there is one
    std::string Message;              // what the run stops with; empty when sound
    std::string Concerned;            // the path the message names: the bundle, or the part
};

struct TBundleReading {
    std::uint64_t FileSize = 0;
    std::optional<TPeLayout> Layout;              // nothing: no PE32+ image
    std::vector<std::uint8_t> DescriptorBytes;    // empty: no descriptor section
    std::optional<TBundleDescriptor> Descriptor;  // as decoded, whatever it carries
    // The run's verdict on the headers and the size; the bytes themselves are judged by
    // CheckBundleBytes.
    TBundleVerdict Verdict;
};

// Reads the headers and the descriptor of the bundle at `path` (as messages name it) through
// `file`. With `loaded`, the descriptor must be those bytes (the one the running program was
// loaded with): another file put at its path is no part of the program.
TBundleReading ReadBundle(ISeekableByteSource& file, const std::string& path,
                          const std::vector<std::uint8_t>* loaded = nullptr);

// Reads the image and every part whole and compares them with the descriptor of a reading whose
// verdict is sound: "Архив повреждён" naming the part that differs, or the bundle itself where its
// image, descriptor or padding does. Parts whose digests `known` gives (hashed as they were
// written) are not read again. `afterPart` runs after each part.
TBundleVerdict CheckBundleBytes(ISeekableByteSource& file, const TBundleReading& bundle, const std::string& path,
                                const IUpdateCrypto& crypto, const TCopyPacing& pacing,
                                const std::function<void()>& afterPart = {}, bool partsKnown = false);
