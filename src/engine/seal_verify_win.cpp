/*
 * Checks a signature in three steps: the DER form is turned into r||s, the message is hashed, and
 * CNG compares both against the imported key. A malformed signature is turned away before any CNG
 * call. A refused key or a failed check gives false, while a failure to open the algorithm or to
 * hash throws.
 */
#include "engine/seal_verify_win.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <vector>

#include "engine/sha256_win.h"

namespace {

// Owns one imported public key. It keeps a reference to the algorithm's function table, so the
// algorithm must outlive it.
class TCngKey {
public:
    TCngKey(const TCngAlgorithm& algorithm, const TSealKey& point) : api_(algorithm.Api()) {
        std::vector<std::uint8_t> blob(sizeof(BCRYPT_ECCKEY_BLOB) + point.size());
        // The header gives the size of one coordinate, not of the point: 64 / 2 = 32 bytes. X and
        // Y follow it directly.
        const BCRYPT_ECCKEY_BLOB head{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, static_cast<ULONG>(point.size() / 2)};
        std::copy_n(reinterpret_cast<const std::uint8_t*>(&head), sizeof head, blob.begin());
        std::copy(point.begin(), point.end(), blob.begin() + sizeof head);
        status_ = api_.ImportKeyPair(algorithm.Get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, &handle_, blob.data(),
                                      static_cast<ULONG>(blob.size()), 0);
    }
    TCngKey(const TCngKey&) = delete;
    TCngKey& operator=(const TCngKey&) = delete;
    ~TCngKey() {
        if (handle_) api_.DestroyKey(handle_);
    }
    // Empty when the system refused the key (a point that is not on the curve).
    BCRYPT_KEY_HANDLE Get() const { return BCRYPT_SUCCESS(status_) ? handle_ : nullptr; }

private:
    const TCngApi& api_;
    BCRYPT_KEY_HANDLE handle_ = nullptr;
    NTSTATUS status_ = 0;
};

}  // namespace

bool SealSignatureVerifies(std::span<const std::uint8_t> message, std::span<const std::uint8_t> derSignature,
                           const TSealKey& key) {
    std::optional<TSealSignature> raw = SignatureFromDer(derSignature);
    if (!raw) return false;
    TSha256Digest digest = Sha256Of(message);
    // Declared before the key, so that it is destroyed after it.
    const TCngAlgorithm algorithm(BCRYPT_ECDSA_P256_ALGORITHM);
    const TCngKey cngKey(algorithm, key);
    if (!cngKey.Get()) return false;
    return algorithm.Api().VerifySignature(cngKey.Get(), nullptr, digest.data(), static_cast<ULONG>(digest.size()),
                                 raw->data(), static_cast<ULONG>(raw->size()), 0) == 0;
}
