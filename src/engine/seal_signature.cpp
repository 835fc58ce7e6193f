#include "engine/seal_signature.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kSequence = 0x30;
constexpr std::uint8_t kInteger = 0x02;
constexpr std::size_t kNumberBytes = 32;

// Reads one strict-DER INTEGER at `at` into 32 big-endian bytes; moves `at` past it.
bool ReadNumber(std::span<const std::uint8_t> der, std::size_t& at, std::span<std::uint8_t, kNumberBytes> out) {
    if (der.size() - at < 2 || der[at] != kInteger) return false;
    const std::size_t length = der[at + 1];
    at += 2;
    // Lengths of 128 and more take the long form, which a number of 33 bytes never needs.
    if (length == 0 || length > kNumberBytes + 1 || der.size() - at < length) return false;
    std::span<const std::uint8_t> value = der.subspan(at, length);
    at += length;
    if (value[0] & 0x80) return false;  // negative
    if (value[0] == 0) {
        // A leading zero is allowed only where the next byte would read as a sign.
        if (value.size() == 1 || !(value[1] & 0x80)) return false;
        value = value.subspan(1);
    }
    if (value.size() > kNumberBytes) return false;
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    std::copy(value.begin(), value.end(), out.end() - static_cast<std::ptrdiff_t>(value.size()));
    return std::any_of(out.begin(), out.end(), [](std::uint8_t b) { return b != 0; });
}

// SubjectPublicKeyInfo { AlgorithmIdentifier { id-ecPublicKey, prime256v1 }, BIT STRING { 04 X Y } }:
// for this one key type every byte before X is fixed.
constexpr std::uint8_t kP256PublicKeyInfoHead[] = {
    0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01, 0x06, 0x08,
    0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00, 0x04};

}  // namespace

std::optional<TSealSignature> SignatureFromDer(std::span<const std::uint8_t> der) {
    // Two numbers of at most 35 bytes each always fit the short form of the length.
    if (der.size() < 2 || der[0] != kSequence || der[1] >= 0x80 || der[1] != der.size() - 2) return std::nullopt;
    TSealSignature raw{};
    std::size_t at = 2;
    if (!ReadNumber(der, at, std::span<std::uint8_t, kNumberBytes>(raw.data(), kNumberBytes))) return std::nullopt;
    if (!ReadNumber(der, at, std::span<std::uint8_t, kNumberBytes>(raw.data() + kNumberBytes, kNumberBytes)))
        return std::nullopt;
    if (at != der.size()) return std::nullopt;
    return raw;
}

std::optional<TSealKey> SealKeyFromPublicKeyInfo(std::span<const std::uint8_t> der) {
    constexpr std::size_t head = sizeof kP256PublicKeyInfoHead;
    TSealKey key{};
    if (der.size() != head + key.size() || !std::equal(der.begin(), der.begin() + head, kP256PublicKeyInfoHead))
        return std::nullopt;
    std::copy(der.begin() + head, der.end(), key.begin());
    return key;
}

std::vector<std::uint8_t> PublicKeyInfoOf(const TSealKey& key) {
    constexpr std::size_t head = sizeof kP256PublicKeyInfoHead;
    std::vector<std::uint8_t> der(head + key.size());
    std::copy_n(kP256PublicKeyInfoHead, head, der.begin());
    std::copy(key.begin(), key.end(), der.begin() + head);
    return der;
}
