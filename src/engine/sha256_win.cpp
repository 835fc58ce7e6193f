/*
 * Computes SHA-256 through CNG, either in one call or piece by piece. A TSha256 opens its own
 * algorithm provider, takes bytes through Update and gives the digest once through Finish.
 * Sha256OfRange puts a sink before the hash so that CopyStream can feed it from a file. A failed
 * CNG call here throws through Check, except in the destructors.
 */
#include "engine/sha256_win.h"

#include <algorithm>
#include <string>

#include "global/win_error_win.h"

namespace {

void Check(NTSTATUS status, const char* what) {
    if (!BCRYPT_SUCCESS(status)) RaiseWinError(what, static_cast<std::uint32_t>(status));
}

// One read asks for at most this much, so that the count fits a DWORD.
constexpr std::size_t kMaxTransfer = 1u << 30;

}  // namespace

TCngAlgorithm::TCngAlgorithm(const wchar_t* name) {
    Check(api_.OpenAlgorithmProvider(&handle_, name, nullptr, 0), "BCryptOpenAlgorithmProvider");
}

TCngAlgorithm::~TCngAlgorithm() {
    if (handle_) api_.CloseAlgorithmProvider(handle_, 0);
}

TSha256::TSha256() : algorithm_(BCRYPT_SHA256_ALGORITHM) {
    // With no object buffer given, CNG keeps the hash state itself (Windows 7 and later).
    Check(algorithm_.Api().CreateHash(algorithm_.Get(), &hash_, nullptr, 0, nullptr, 0, 0), "BCryptCreateHash");
}

// This body runs before algorithm_ is destroyed, so the hash is gone before its provider closes.
TSha256::~TSha256() {
    if (hash_) algorithm_.Api().DestroyHash(hash_);
}

// Empty input makes no call. 2.5 GiB goes over in pieces of 1, 1 and 0.5 GiB.
void TSha256::Update(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const std::size_t chunk = std::min(bytes.size(), kMaxTransfer);
        Check(algorithm_.Api().HashData(hash_, const_cast<PUCHAR>(bytes.data()), static_cast<ULONG>(chunk), 0), "BCryptHashData");
        bytes = bytes.subspan(chunk);
    }
}

TSha256Digest TSha256::Finish() {
    TSha256Digest digest{};
    Check(algorithm_.Api().FinishHash(hash_, digest.data(), static_cast<ULONG>(digest.size()), 0), "BCryptFinishHash");
    return digest;
}

TSha256Digest Sha256Of(std::span<const std::uint8_t> bytes) {
    TSha256 hash;
    hash.Update(bytes);
    return hash.Finish();
}

// A hashing failure leaves as an exception from Update, so a return always means that the bytes
// were taken.
bool TSha256Sink::Write(const void* data, std::size_t size) {
    hash_.Update(std::span(static_cast<const std::uint8_t*>(data), size));
    return true;
}


std::optional<TSha256Digest> Sha256OfRange(const TFileRange& range, std::span<char> buffer, const TCopyPacing& pacing) {
    TSha256 hash;
    TSha256Sink sink(hash);
    TFileByteSource source(range, 0);
    // A copy that stops early has hashed only part of the range, and that digest must not pass for
    // the whole.
    if (CopyStream(source, sink, range.Size, buffer, pacing) != TCopyResult::Done) return std::nullopt;
    return hash.Finish();
}
