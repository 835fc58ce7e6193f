// The DER forms checked against OpenSSL's own encoder, which writes what `openssl dgst -sign` writes.
#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/seal_signature.h"

namespace {

struct OpensslFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    void operator()(ECDSA_SIG* signature) const { ECDSA_SIG_free(signature); }
};
using Key = std::unique_ptr<EVP_PKEY, OpensslFree>;
using Bytes = std::vector<std::uint8_t>;

Bytes Sign(EVP_PKEY* key, const std::string& message) {
    std::unique_ptr<EVP_MD_CTX, OpensslFree> context(EVP_MD_CTX_new());
    std::size_t size = 0;
    EXPECT_EQ(EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key), 1);
    EXPECT_EQ(EVP_DigestSign(context.get(), nullptr, &size, reinterpret_cast<const unsigned char*>(message.data()),
                             message.size()), 1);
    Bytes der(size);
    EXPECT_EQ(EVP_DigestSign(context.get(), der.data(), &size, reinterpret_cast<const unsigned char*>(message.data()),
                             message.size()), 1);
    der.resize(size);
    return der;
}

// OpenSSL's DER of r||s.
Bytes DerOf(const TSealSignature& raw) {
    std::unique_ptr<ECDSA_SIG, OpensslFree> signature(ECDSA_SIG_new());
    ECDSA_SIG_set0(signature.get(), BN_bin2bn(raw.data(), 32, nullptr), BN_bin2bn(raw.data() + 32, 32, nullptr));
    unsigned char* out = nullptr;
    const int size = i2d_ECDSA_SIG(signature.get(), &out);
    Bytes der(out, out + size);
    OPENSSL_free(out);
    return der;
}

Bytes PublicKeyInfo(EVP_PKEY* key) {
    unsigned char* out = nullptr;
    const int size = i2d_PUBKEY(key, &out);
    Bytes der(out, out + size);
    OPENSSL_free(out);
    return der;
}

Bytes Hex(const std::string& hex) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

}  // namespace

TEST(SealSignature, EverySignatureOpensslMakesConvertsBothWays) {
    const Key key(EVP_EC_gen("P-256"));
    ASSERT_TRUE(key);
    // Enough signatures that numbers with the top bit set (a leading zero in DER) and numbers with
    // leading zero bytes (shorter in DER) both occur.
    bool sawLeadingZero = false, sawShort = false;
    for (int i = 0; i < 3000; ++i) {
        const Bytes der = Sign(key.get(), "SHA256SUMS " + std::to_string(i));
        const auto raw = SignatureFromDer(der);
        ASSERT_TRUE(raw) << i;
        EXPECT_EQ(DerOf(*raw), der) << i;
        const std::size_t rLength = der[3], sLength = der[5 + rLength];
        sawLeadingZero = sawLeadingZero || der[4] == 0 || der[6 + rLength] == 0;
        sawShort = sawShort || rLength < 32 || sLength < 32;
    }
    EXPECT_TRUE(sawLeadingZero);
    EXPECT_TRUE(sawShort);
}

TEST(SealSignature, AnythingButStrictDerIsNoSignature) {
    const std::string r = "02" "20" + std::string(62, '1') + "23";
    const std::string s = "02" "21" "00" "81" + std::string(62, '2');
    const std::string sound = "30" "45" + r + s;
    ASSERT_TRUE(SignatureFromDer(Hex(sound)));
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"a byte after the sequence", sound + "00"},
        {"cut short", sound.substr(0, sound.size() - 2)},
        {"long-form length", "30" "81" "45" + r + s},
        {"indefinite length", "30" "80" + r + s + "0000"},
        {"length too large", "30" "46" + r + s},
        {"not a sequence", "31" "45" + r + s},
        {"one number", "30" "22" + r},
        {"three numbers", "30" "67" + r + s + r},
        {"negative r", "30" "45" "02" "20" "81" + std::string(62, '1') + s},
        {"needless leading zero", "30" "46" "02" "21" "00" "11" + std::string(62, '1') + s},
        {"33 significant bytes", "30" "46" "02" "21" "01" "11" + std::string(62, '1') + s},
        {"zero r", "30" "26" "02" "01" "00" + s},
        {"empty r", "30" "25" "02" "00" + s},
        {"not an integer", "30" "45" "04" "20" + std::string(62, '1') + "23" + s},
        {"raw r||s", std::string(128, '3')},
    };
    for (const auto& [why, hex] : cases) EXPECT_FALSE(SignatureFromDer(Hex(hex))) << why;
}

TEST(SealSignature, OnlyAnUncompressedP256KeyGivesItsPoint) {
    const Key key(EVP_EC_gen("P-256"));
    ASSERT_TRUE(key);
    Bytes point(65);
    std::size_t size = 0;
    ASSERT_EQ(EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size(), &size), 1);
    ASSERT_EQ(size, 65u);
    ASSERT_EQ(point[0], 4);
    const auto found = SealKeyFromPublicKeyInfo(PublicKeyInfo(key.get()));
    ASSERT_TRUE(found);
    EXPECT_TRUE(std::equal(found->begin(), found->end(), point.begin() + 1));

    const Key other(EVP_EC_gen("P-384"));
    EXPECT_FALSE(SealKeyFromPublicKeyInfo(PublicKeyInfo(other.get())));
    ASSERT_EQ(EVP_PKEY_set_utf8_string_param(key.get(), OSSL_PKEY_PARAM_EC_POINT_CONVERSION_FORMAT, "compressed"), 1);
    EXPECT_FALSE(SealKeyFromPublicKeyInfo(PublicKeyInfo(key.get())));
    Bytes withMore = PublicKeyInfo(other.get());
    withMore.push_back(0);
    EXPECT_FALSE(SealKeyFromPublicKeyInfo(withMore));
}
