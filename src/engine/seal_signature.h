// The two forms of an ECDSA P-256 signature and public key: the DER ones openssl writes and reads,
// and the raw ones Windows' CNG takes (r||s; X||Y), 32 bytes per number.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

using TSealSignature = std::array<std::uint8_t, 64>;  // r||s
using TSealKey = std::array<std::uint8_t, 64>;        // X||Y of the public point

// r||s of a DER signature: SEQUENCE { INTEGER r, INTEGER s }, strict DER only (short lengths,
// minimal positive integers of at most 32 significant bytes, not zero, nothing after the sequence).
// Anything else is nothing: a signature that is not DER does not verify.
std::optional<TSealSignature> SignatureFromDer(std::span<const std::uint8_t> der);

// X||Y of a SubjectPublicKeyInfo (the DER inside a "PUBLIC KEY" PEM) of a P-256 key given with
// its named curve and an uncompressed point; nothing for any other key.
std::optional<TSealKey> SealKeyFromPublicKeyInfo(std::span<const std::uint8_t> der);

// The SubjectPublicKeyInfo (DER) of a P-256 key with that point, uncompressed.
std::vector<std::uint8_t> PublicKeyInfoOf(const TSealKey& key);
