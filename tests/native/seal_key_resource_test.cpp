// The configure step that builds the vendor's public key into setup.exe (cmake/seal_key.cmake),
// run as a script the way the configure runs it.
#include "dtpack_fixture.h"

#include <cstdio>

namespace {

class SealKeyResource : public Dtpack {
protected:
    void SetUp() override {
        Dtpack::SetUp();
        RequireTool("openssl");
    }
    Outcome Generate(const std::string& pem) {
        return Shell(std::string("'") + CMAKE_PROGRAM + "' -DPEM='" + P(pem) + "' -DRC='" + P("key.rc") + "' -P '" +
                     SEAL_KEY_SCRIPT + "'");
    }
};

}  // namespace

TEST_F(SealKeyResource, AP256PublicKeyBecomesItsPointAsWords) {
    // A compressed point is converted: what counts is the key, not how the file writes it.
    for (const char* form : {"uncompressed", "compressed"}) {
        ASSERT_EQ(Shell(std::string("openssl ecparam -name prime256v1 -genkey -noout -out k.pem && "
                                    "openssl ec -in k.pem -pubout -conv_form ") + form + " -out pub.pem && "
                        "openssl ec -in k.pem -pubout -outform DER -out pub.der").Status, 0);
        const Outcome run = Generate("pub.pem");
        ASSERT_EQ(run.Status, 0) << run.Out;
        const std::string der = ReadAll(Path("pub.der"));
        ASSERT_EQ(der.size(), 91u);
        std::string words;
        for (std::size_t i = der.size() - 64; i < der.size(); i += 2) {
            char word[16];
            std::snprintf(word, sizeof word, "%s0x%02x%02x", words.empty() ? "" : ", ",
                          static_cast<unsigned char>(der[i + 1]), static_cast<unsigned char>(der[i]));
            words += word;
        }
        EXPECT_TRUE(Contains(ReadAll(Path("key.rc")), "UPDATE_SEAL_KEY RCDATA { " + words + " }\n")) << form;
        EXPECT_FALSE(fs::exists(Path("key.rc.der")));
    }
}

TEST_F(SealKeyResource, AnythingElseStopsWithItsReason) {
    ASSERT_EQ(Shell("openssl ecparam -name prime256v1 -genkey -noout -out private.pem && "
                    "openssl ecparam -name secp384r1 -genkey -noout -out p384.pem && "
                    "openssl ec -in p384.pem -pubout -out p384-public.pem && "
                    "openssl genpkey -algorithm ed25519 -out ed.pem && openssl pkey -in ed.pem -pubout -out ed-public.pem && "
                    "echo 'not a key' > garbage.pem").Status, 0);
    const std::pair<const char*, const char*> cases[] = {
        {"private.pem", "is a private key"},
        {"p384-public.pem", "is not a P-256 (prime256v1) EC public key"},
        {"ed-public.pem", "is not a P-256 (prime256v1) EC public key"},
        {"garbage.pem", "is not a public key in PEM form"},
        {"missing.pem", "no key file"},
    };
    for (const auto& [pem, reason] : cases) {
        const Outcome run = Generate(pem);
        EXPECT_NE(run.Status, 0) << pem;
        // CMake wraps its messages; the reason is judged with the lines joined.
        std::string joined;
        std::istringstream lines(run.Out);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t start = line.find_first_not_of(' ');
            joined += (start == std::string::npos ? "" : line.substr(start)) + " ";
        }
        EXPECT_TRUE(Contains(joined, reason)) << pem << "\n" << run.Out;
        EXPECT_FALSE(fs::exists(Path("key.rc"))) << pem;
    }
}
