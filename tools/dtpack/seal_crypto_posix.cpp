#include "dtpack/seal_crypto.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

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
    const int length = PEM_def_callback(buffer, size, writing, nullptr);
    *static_cast<PassPhrase*>(state) = length > 0 ? PassPhrase::Given : PassPhrase::NotGiven;
    return length;
}

PKey ReadKey(const std::filesystem::path& file, bool isPrivate) {
    const Bio bio(BIO_new_file(file.c_str(), "r"));
    if (!bio) throw PackError("cannot read the key " + Quoted(file));
    PassPhrase passPhrase = PassPhrase::NotAsked;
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
    std::array<char, 64> group{};
    if (!EVP_PKEY_is_a(key.get(), "EC") ||
        !EVP_PKEY_get_utf8_string_param(key.get(), OSSL_PKEY_PARAM_GROUP_NAME, group.data(), group.size(), nullptr) ||
        std::string(group.data()) != "prime256v1")
        throw PackError(Quoted(file) + " is not a P-256 (prime256v1) EC " + std::string(kind) + " key");
    return key;
}

const unsigned char* Bytes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

}  // namespace

TSha256Digest Sha256OfFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw PackError("cannot read " + Quoted(file));
    const DigestContext context = NewDigestContext();
    if (!EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr)) throw PackError("libcrypto: " + OpensslReason());
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (in.bad()) throw PackError("cannot read " + Quoted(file));
        if (!EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(in.gcount())))
            throw PackError("libcrypto: " + OpensslReason());
    }
    TSha256Digest digest{};
    if (!EVP_DigestFinal_ex(context.get(), digest.data(), nullptr)) throw PackError("libcrypto: " + OpensslReason());
    return digest;
}

TSha256Digest Sha256OfBytes(std::span<const std::uint8_t> bytes) {
    TSha256Digest digest{};
    unsigned int size = 0;
    if (!EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr))
        throw PackError("libcrypto: " + OpensslReason());
    return digest;
}

TSha256Digest Sha256OfRanges(const std::filesystem::path& file, std::span<const TByteRange> ranges) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw PackError("cannot read " + Quoted(file));
    const DigestContext context = NewDigestContext();
    if (!EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr)) throw PackError("libcrypto: " + OpensslReason());
    std::vector<char> buffer(1 << 16);
    for (const TByteRange& range : ranges) {
        in.clear();
        in.seekg(static_cast<std::streamoff>(range.Offset));
        for (std::uint64_t left = range.Size; left > 0;) {
            const auto chunk = static_cast<std::streamsize>(std::min<std::uint64_t>(left, buffer.size()));
            in.read(buffer.data(), chunk);
            if (in.gcount() != chunk) throw PackError(Quoted(file) + " ends before its byte " + std::to_string(range.Offset + range.Size));
            if (!EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(chunk)))
                throw PackError("libcrypto: " + OpensslReason());
            left -= static_cast<std::uint64_t>(chunk);
        }
    }
    TSha256Digest digest{};
    if (!EVP_DigestFinal_ex(context.get(), digest.data(), nullptr)) throw PackError("libcrypto: " + OpensslReason());
    return digest;
}

struct SigningKey::Key {
    PKey Pkey;
};

SigningKey::SigningKey(const std::filesystem::path& file)
    : file_(file), key_(std::make_unique<Key>(Key{ReadKey(file, true)})) {}

SigningKey::~SigningKey() = default;

std::string SigningKey::Sign(const std::string& message) const {
    const DigestContext context = NewDigestContext();
    std::size_t size = 0;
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

bool SealVerifies(const std::string& message, const std::string& signature, const std::filesystem::path& publicKey) {
    const PKey key = ReadKey(publicKey, false);
    // The installer takes strict DER only; libcrypto alone might accept other encodings.
    if (!SignatureFromDer(std::span(Bytes(signature), signature.size()))) return false;
    const DigestContext context = NewDigestContext();
    if (!EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()))
        throw PackError("libcrypto: " + OpensslReason());
    const int verdict = EVP_DigestVerify(context.get(), Bytes(signature), signature.size(), Bytes(message), message.size());
    ERR_clear_error();
    return verdict == 1;
}

}  // namespace dtpack
