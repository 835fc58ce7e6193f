/*
 * Fits the engine's SHA-256 and seal signature code to the IUpdateCrypto interface. NewSha256
 * gives the caller a new adapter that owns its own hash state, while SignatureVerifies keeps
 * nothing and passes its arguments on unchanged.
 */
#include "engine/update_crypto_win.h"

#include "engine/seal_verify_win.h"
#include "engine/sha256_win.h"

namespace {

class TCngSha256 final : public ISha256Hash {
public:
    void Update(std::span<const std::uint8_t> bytes) override { hash_.Update(bytes); }
    TSha256Digest Finish() override { return hash_.Finish(); }

private:
    TSha256 hash_;
};

}  // namespace

std::unique_ptr<ISha256Hash> TCngUpdateCrypto::NewSha256() const { return std::make_unique<TCngSha256>(); }

bool TCngUpdateCrypto::SignatureVerifies(std::span<const std::uint8_t> message, std::span<const std::uint8_t> derSignature,
                                         const TSealKey& key) const {
    return SealSignatureVerifies(message, derSignature, key);
}
