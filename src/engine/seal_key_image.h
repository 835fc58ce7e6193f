// The vendor's public key as a build of setup.exe carries it: the RCDATA resource UPDATE_SEAL_KEY,
// 64 bytes X||Y. The running program finds it through Windows; dtpack reads it from the file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/bundle_format.h"
#include "engine/byte_stream.h"
#include "engine/seal_signature.h"

inline constexpr std::string_view kSealKeyResourceName = "UPDATE_SEAL_KEY";

// The key of the resource's bytes. A resource of another size is a key nothing verifies with (all
// zero: no point of the curve), never no key: a damaged key must not open the way to unsigned
// archives.
TSealKey SealKeyFromResource(std::span<const std::uint8_t> bytes);

// The key the image in `file` carries, found as Windows finds its resource; nothing for a build
// without a key.
std::optional<TSealKey> SealKeyOfImage(ISeekableByteSource& file, const TPeLayout& layout);
