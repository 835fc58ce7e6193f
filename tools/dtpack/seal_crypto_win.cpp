/*
 * Turns a PEM public key into the point a seal is verified with, by way of crypt32's decoder and
 * SealKeyFromPublicKeyInfo, and supplies the CNG crypto seam. Signing is refused in SigningKey's
 * constructor, so a caller learns of it before there is anything to sign.
 */
#include "dtpack/seal_crypto.h"

#include <windows.h>

#include <wincrypt.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "dtpack/pack_error.h"
#include "dtpack/utf8_path.h"
#include "engine/seal_signature.h"
#include "engine/update_crypto_win.h"
#include "global/system_library_win.h"

namespace dtpack {

TSealKey ReadSealPublicKey(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw PackError("cannot read the key " + Quoted(file));
    const std::string pem(std::istreambuf_iterator<char>(in), {});
    const std::string notKey = Quoted(file) + " is not a P-256 (prime256v1) public key in PEM form";
    // The decoder is not told which label to expect, so this test is what turns away a private key
    // or a certificate with a fitting message.
    if (pem.find("-----BEGIN PUBLIC KEY-----") == std::string::npos) throw PackError(notKey);
    // crypt32.dll is not one of the system's known DLLs: taken from the system folder only.
    const TSystemLibrary crypt32(L"crypt32.dll");
    const auto decode = crypt32.Get<decltype(&CryptStringToBinaryA)>("CryptStringToBinaryA");
    DWORD size = 0;
    // Without a buffer the call only reports the size needed; the second call decodes and sets
    // size to the bytes written.
    if (!decode(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr,
                nullptr))
        throw PackError(notKey);
    std::vector<std::uint8_t> der(size);
    if (!decode(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr,
                nullptr))
        throw PackError(notKey);
    der.resize(size);
    const std::optional<TSealKey> key = SealKeyFromPublicKeyInfo(der);
    if (!key) throw PackError(notKey + " with an uncompressed point");
    return *key;
}

std::unique_ptr<IUpdateCrypto> SystemCrypto() { return std::make_unique<TCngUpdateCrypto>(); }

// Never made on Windows; declared so that the class is complete here.
struct SigningKey::Key {};

SigningKey::SigningKey(const std::filesystem::path& file) : file_(file) {
    throw PackError(
        "dtpack.exe does not sign: Windows has no standard reader of PEM private keys. Seal without --key, then "
        "sign with openssl: openssl dgst -sha256 -sign PRIVATE.pem -out DIR\\SHA256SUMS.sig DIR\\SHA256SUMS");
}

SigningKey::~SigningKey() = default;

// Not reached, as the constructor throws and no SigningKey exists here; the class needs the
// definition to link.
std::string SigningKey::Sign(const std::string&) const { return {}; }

}  // namespace dtpack
