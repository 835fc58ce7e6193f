/*
 * Reads P-256 keys from PEM files, hashes with SHA-256, and signs and verifies with ECDSA, all
 * through libcrypto. ReadKey is the one way in for key files, public and private, and lets through
 * only EC keys on prime256v1, so the code after it need not ask again. Failures of libcrypto
 * become PackErrors with a reason taken from its error queue; a signature that does not verify is
 * an answer, not a failure.
 */
#include "dtpack/seal_crypto.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <vector>

#include "dtpack/pack_error.h"
#include "dtpack/utf8_path.h"
#include "engine/seal_signature.h"

namespace dtpack {

namespace {

struct OpensslFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using PKey = std::unique_ptr<EVP_PKEY, OpensslFree>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, OpensslFree>;
using Bio = std::unique_ptr<BIO, OpensslFree>;

// The reason libcrypto gives for the last failure, for a message.
std::string OpensslReason() {
    // Takes the oldest queued error, the nearest to the cause, and drops the rest so that a later
    // message cannot quote them.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return "no reason given";
    std::array<char, 256> text{};
    ERR_error_string_n(code, text.data(), text.size());
    return text.data();
}

DigestContext NewDigestContext() {
    DigestContext context(EVP_MD_CTX_new());
    if (!context) throw PackError("libcrypto: " + OpensslReason());
    return context;
}

// Whether libcrypto asked for a key's pass phrase, and whether it got one.
enum class PassPhrase { NotAsked, NotGiven, Given };

// Asks on the terminal as libcrypto would, and records that a pass phrase was needed: a job with no
// terminal cannot answer, and its failure must say so rather than call the file no key.
int AskPassPhrase(char* buffer, int size, int writing, void* state) {
    // The last argument is null, not state: PEM_def_callback takes what it is given there as the
    // pass phrase itself and would not prompt.
    const int length = PEM_def_callback(buffer, size, writing, nullptr);
    *static_cast<PassPhrase*>(state) = length > 0 ? PassPhrase::Given : PassPhrase::NotGiven;
    return length;
}

PKey ReadKey(const std::filesystem::path& file, bool isPrivate) {
    const Bio bio(BIO_new_file(file.c_str(), "r"));
    if (!bio) throw PackError("cannot read the key " + Quoted(file));
    PassPhrase passPhrase = PassPhrase::NotAsked;
    // Only a private key is read with the callback. For a public key passPhrase stays NotAsked,
    // and a failure is reported as no key in PEM form.
    PKey key(isPrivate ? PEM_read_bio_PrivateKey(bio.get(), nullptr, AskPassPhrase, &passPhrase)
                      : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    const char* kind = isPrivate ? "private" : "public";
    if (!key && passPhrase == PassPhrase::NotGiven)
        throw PackError(Quoted(file) + " is protected by a pass phrase, and none could be read (dtpack asks for it on "
                        "a terminal; a job without one cannot answer): seal without --key and sign SHA256SUMS with "
                        "\"openssl dgst -sha256 -sign KEY -passin file:FILE\" (see \"dtpack seal --help\")");
    if (!key && passPhrase == PassPhrase::Given)
        throw PackError(Quoted(file) + " is protected by a pass phrase, and the one given does not open it (" +
                        OpensslReason() + ")");
    if (!key) throw PackError(Quoted(file) + " is not a " + std::string(kind) + " key in PEM form (" + OpensslReason() + ")");
    // The PEM readers also accept other algorithms and curves, an RSA or a P-384 key for instance;
    // these are refused here.
    std::array<char, 64> group{};
    if (!EVP_PKEY_is_a(key.get(), "EC") ||
        !EVP_PKEY_get_utf8_string_param(key.get(), OSSL_PKEY_PARAM_GROUP_NAME, group.data(), group.size(), nullptr) ||
        std::string(group.data()) != "prime256v1")
        throw PackError(Quoted(file) + " is not a P-256 (prime256v1) EC " + std::string(kind) + " key");
    return key;
}

const unsigned char* Bytes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// SHA-256 and ECDSA P-256 through libcrypto, behind the installer's crypto seam.
class OpensslSha256 final : public ISha256Hash {
public:
    OpensslSha256() : context_(NewDigestContext()) {
        if (!EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr)) throw PackError("libcrypto: " + OpensslReason());
    }
    void Update(std::span<const std::uint8_t> bytes) override {
        if (!EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size())) throw PackError("libcrypto: " + OpensslReason());
    }
    // Ends the one message an object can hash: nothing initialises the context again afterwards.
    TSha256Digest Finish() override {
        TSha256Digest digest{};
        if (!EVP_DigestFinal_ex(context_.get(), digest.data(), nullptr)) throw PackError("libcrypto: " + OpensslReason());
        return digest;
    }

private:
    DigestContext context_;
};

class OpensslCrypto final : public IUpdateCrypto {
public:
    std::unique_ptr<ISha256Hash> NewSha256() const override { return std::make_unique<OpensslSha256>(); }

    bool SignatureVerifies(std::span<const std::uint8_t> message, std::span<const std::uint8_t> derSignature,
                           const TSealKey& point) const override {
        // The installer takes strict DER only; libcrypto alone might accept other encodings.
        if (!SignatureFromDer(derSignature)) return false;
        const std::vector<std::uint8_t> info = PublicKeyInfoOf(point);
        // d2i_PUBKEY moves the pointer it is given past what it parsed, so it gets a variable of
        // its own.
        const unsigned char* at = info.data();
        const PKey key(d2i_PUBKEY(nullptr, &at, static_cast<long>(info.size())));
        if (!key) {
            ERR_clear_error();
            return false;  // not a point of the curve
        }
        const DigestContext context = NewDigestContext();
        if (!EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()))
            throw PackError("libcrypto: " + OpensslReason());
        // 1 is a match, 0 a mismatch and a negative value an error; only 1 counts as verified. The
        // queue is then cleared, or a later OpensslReason would report what this call left there.
        const int verdict =
            EVP_DigestVerify(context.get(), derSignature.data(), derSignature.size(), message.data(), message.size());
        ERR_clear_error();
        return verdict == 1;
    }
};

// One coordinate of the public point, 32 bytes big-endian.
void CopyCoordinate(EVP_PKEY* key, const char* name, std::uint8_t* out, const std::filesystem::path& file) {
    BIGNUM* number = nullptr;
    // number starts null, so libcrypto allocates it and it is freed here, on failure too.
    // BN_bn2binpad adds leading zeros: a coordinate that needs only 31 bytes comes out as 00 and
    // those 31, so it still fills its 32 places.
    const bool got = EVP_PKEY_get_bn_param(key, name, &number) && BN_bn2binpad(number, out, 32) == 32;
    BN_free(number);
    if (!got) throw PackError(Quoted(file) + " is not a P-256 (prime256v1) EC public key (" + OpensslReason() + ")");
}

}  // namespace

std::unique_ptr<IUpdateCrypto> SystemCrypto() { return std::make_unique<OpensslCrypto>(); }

TSealKey ReadSealPublicKey(const std::filesystem::path& file) {
    const PKey key = ReadKey(file, false);
    TSealKey point{};
    // X takes bytes 0 to 31 and Y bytes 32 to 63, without the 04 that leads an uncompressed point.
    CopyCoordinate(key.get(), OSSL_PKEY_PARAM_EC_PUB_X, point.data(), file);
    CopyCoordinate(key.get(), OSSL_PKEY_PARAM_EC_PUB_Y, point.data() + 32, file);
    return point;
}

// Keeps the libcrypto key out of the header, which names no OpenSSL type.
struct SigningKey::Key {
    PKey Pkey;
};

SigningKey::SigningKey(const std::filesystem::path& file)
    : file_(file), key_(std::make_unique<Key>(Key{ReadKey(file, true)})) {}

// Defined here, where Key is complete, because the unique_ptr has to delete it.
SigningKey::~SigningKey() = default;

std::string SigningKey::Sign(const std::string& message) const {
    const DigestContext context = NewDigestContext();
    std::size_t size = 0;
    // Called without a buffer, EVP_DigestSign gives the largest size a signature can have. A DER
    // ECDSA signature varies in length, up to 72 bytes for P-256, and the second signing call sets
    // size to what it wrote; without the resize, zero bytes could trail the signature.
    if (!EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key_->Pkey.get()) ||
        !EVP_DigestSign(context.get(), nullptr, &size, Bytes(message), message.size()))
        throw PackError("cannot sign with " + Quoted(file_) + ": " + OpensslReason());
    std::string signature(size, '\0');
    if (!EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size, Bytes(message),
                        message.size()))
        throw PackError("cannot sign with " + Quoted(file_) + ": " + OpensslReason());
    signature.resize(size);
    return signature;
}

}  // namespace dtpack
