// The cryptography of a seal on the vendor's side, through the system's own libraries: OpenSSL's
// libcrypto on Linux, CNG on Windows (as the installer verifies). Hashing and verifying go through
// the installer's crypto seam, so that dtpack judges with the installer's own code.
#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "engine/seal_list.h"
#include "engine/seal_signature.h"
#include "engine/update_crypto.h"

namespace dtpack {

// The crypto seam of this system.
std::unique_ptr<IUpdateCrypto> SystemCrypto();

// SHA-256 of a file's bytes; throws PackError when it cannot be read.
TSha256Digest Sha256OfFile(const std::filesystem::path& file);
TSha256Digest Sha256OfBytes(std::span<const std::uint8_t> bytes);

// The point of a P-256 public key in PEM form; throws PackError when the key cannot be read or is
// of another kind.
TSealKey ReadSealPublicKey(const std::filesystem::path& file);

// A private key read once, so that its pass phrase is asked for once: a P-256 private key in PEM
// form. The constructor throws PackError for another key, an unreadable one, a pass phrase that
// could not be read or does not open it, or where this build cannot sign (Windows: the vendor
// signs with openssl).
class SigningKey {
public:
    explicit SigningKey(const std::filesystem::path& file);
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    // A DER ECDSA signature over the SHA-256 of `message`, as `openssl dgst -sha256 -sign` makes it.
    std::string Sign(const std::string& message) const;

private:
    struct Key;
    std::filesystem::path file_;
    std::unique_ptr<Key> key_;
};

}  // namespace dtpack
