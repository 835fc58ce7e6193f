// The cryptography a judgement of an update needs, behind one seam, so that the installer and
// dtpack judge with one code: Windows' CNG in setup.exe and dtpack.exe, libcrypto in dtpack on
// Linux. Nothing here hashes or verifies by itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/byte_stream.h"
#include "engine/seal_list.h"
#include "engine/seal_signature.h"

class ISha256Hash {
public:
    virtual ~ISha256Hash() = default;
    virtual void Update(std::span<const std::uint8_t> bytes) = 0;
    // The digest of every byte given; the object takes no more bytes afterwards.
    virtual TSha256Digest Finish() = 0;
};

class IUpdateCrypto {
public:
    virtual ~IUpdateCrypto() = default;
    virtual std::unique_ptr<ISha256Hash> NewSha256() const = 0;
    // True only when `derSignature` is a strict-DER ECDSA P-256 signature, by the key, over the
    // SHA-256 of `message` (what `openssl dgst -sha256 -sign` makes); a key that is not a point of
    // the curve verifies nothing.
    virtual bool SignatureVerifies(std::span<const std::uint8_t> message, std::span<const std::uint8_t> derSignature,
                                   const TSealKey& key) const = 0;
};

// Hands every byte written to a hash.
class THashSink final : public IByteSink {
public:
    explicit THashSink(ISha256Hash& hash) : hash_(hash) {}
    bool Write(const void* data, std::size_t size) override {
        hash_.Update(std::span(static_cast<const std::uint8_t*>(data), size));
        return true;
    }

private:
    ISha256Hash& hash_;
};

inline TSha256Digest Sha256Of(const IUpdateCrypto& crypto, std::span<const std::uint8_t> bytes) {
    const std::unique_ptr<ISha256Hash> hash = crypto.NewSha256();
    hash->Update(bytes);
    return hash->Finish();
}
