// ECDSA P-256 verification through Windows' own CNG.
#pragma once

#include <cstdint>
#include <span>

#include "engine/seal_signature.h"

// True only when `derSignature` is a strict-DER ECDSA signature, by the key, over the SHA-256 of
// `message` (what `openssl dgst -sha256 -sign` makes). A signature that is not DER and a key that
// is not a point of the curve verify nothing; a system without the algorithms throws EWinError.
bool SealSignatureVerifies(std::span<const std::uint8_t> message, std::span<const std::uint8_t> derSignature,
                           const TSealKey& key);
