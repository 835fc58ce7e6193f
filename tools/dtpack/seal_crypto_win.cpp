#include "dtpack/seal_crypto.h"

#include <windows.h>

#include <wincrypt.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "dtpack/pack_error.h"
#include "dtpack/utf8_path.h"
#include "engine/copy_stream.h"
#include "engine/seal_signature.h"
#include "engine/seal_verify_win.h"
#include "engine/file_stream_win.h"
#include "engine/sha256_win.h"
#include "global/handles_win.h"
#include "global/system_library_win.h"

namespace dtpack {

namespace {

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TSealKey ReadPublicKey(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw PackError("cannot read the key " + Quoted(file));
    const std::string pem(std::istreambuf_iterator<char>(in), {});
    const std::string notKey = Quoted(file) + " is not a P-256 (prime256v1) public key in PEM form";
    if (pem.find("-----BEGIN PUBLIC KEY-----") == std::string::npos) throw PackError(notKey);
    // crypt32.dll is not one of the system's known DLLs: taken from the system folder only.
    const TSystemLibrary crypt32(L"crypt32.dll");
    const auto decode = crypt32.Get<decltype(&CryptStringToBinaryA)>("CryptStringToBinaryA");
    DWORD size = 0;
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

}  // namespace

TSha256Digest Sha256OfFile(const std::filesystem::path& file) {
    const UniqueHandle handle(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!handle || !GetFileSizeEx(handle.Get(), &size)) throw PackError("cannot read " + Quoted(file));
    TSha256 hash;
    TSha256Sink sink(hash);
    TFileByteSource source(handle.Get(), 0);
    std::vector<char> buffer(1 << 16);
    if (CopyStream(source, sink, size.QuadPart, buffer) != TCopyResult::Done) throw PackError("cannot read " + Quoted(file));
    return hash.Finish();
}

TSha256Digest Sha256OfBytes(std::span<const std::uint8_t> bytes) { return Sha256Of(bytes); }

TSha256Digest Sha256OfRanges(const std::filesystem::path& file, std::span<const TByteRange> ranges) {
    const UniqueHandle handle(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) throw PackError("cannot read " + Quoted(file));
    TSha256 hash;
    TSha256Sink sink(hash);
    std::vector<char> buffer(1 << 16);
    for (const TByteRange& range : ranges) {
        const TFileRange bytes{handle.Get(), static_cast<std::int64_t>(range.Offset), static_cast<std::int64_t>(range.Size)};
        TFileByteSource source(bytes, 0);
        if (CopyStream(source, sink, bytes.Size, buffer) != TCopyResult::Done)
            throw PackError(Quoted(file) + " ends before its byte " + std::to_string(range.Offset + range.Size));
    }
    return hash.Finish();
}

// Never made on Windows; declared so that the class is complete here.
struct SigningKey::Key {};

SigningKey::SigningKey(const std::filesystem::path& file) : file_(file) {
    throw PackError(
        "dtpack.exe does not sign: Windows has no standard reader of PEM private keys. Seal without --key, then "
        "sign with openssl: openssl dgst -sha256 -sign PRIVATE.pem -out DIR\\SHA256SUMS.sig DIR\\SHA256SUMS");
}

SigningKey::~SigningKey() = default;

std::string SigningKey::Sign(const std::string&) const { return {}; }

bool SealVerifies(const std::string& message, const std::string& signature, const std::filesystem::path& publicKey) {
    return SealSignatureVerifies(Bytes(message), Bytes(signature), ReadPublicKey(publicKey));
}

}  // namespace dtpack
