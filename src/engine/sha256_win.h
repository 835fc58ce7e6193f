// SHA-256 through Windows' own CNG, in the streaming form: bytes are handed over as they are read.
#pragma once

#include <windows.h>

#include <bcrypt.h>

#include <cstddef>
#include <optional>
#include <span>

#include "engine/cng_api_win.h"
#include "engine/copy_stream.h"
#include "engine/file_stream_win.h"
#include "engine/seal_list.h"

// Owners of CNG handles.
class TCngAlgorithm {
public:
    // Throws EWinError (carrying the NTSTATUS) when the system has no such algorithm.
    explicit TCngAlgorithm(const wchar_t* name);
    TCngAlgorithm(const TCngAlgorithm&) = delete;
    TCngAlgorithm& operator=(const TCngAlgorithm&) = delete;
    ~TCngAlgorithm();
    BCRYPT_ALG_HANDLE Get() const { return handle_; }
    // The CNG functions, for the objects made with this algorithm.
    const TCngApi& Api() const { return api_; }

private:
    TCngApi api_;
    BCRYPT_ALG_HANDLE handle_ = nullptr;
};

class TSha256 {
public:
    TSha256();
    TSha256(const TSha256&) = delete;
    TSha256& operator=(const TSha256&) = delete;
    ~TSha256();
    void Update(std::span<const std::uint8_t> bytes);
    // The digest of everything given; the object takes no more bytes afterwards.
    TSha256Digest Finish();

private:
    TCngAlgorithm algorithm_;
    BCRYPT_HASH_HANDLE hash_ = nullptr;
};

TSha256Digest Sha256Of(std::span<const std::uint8_t> bytes);

// The digest of a range of an open file, read through `buffer` at the pace of `pacing`; nothing
// when the range cannot be read to its end.
std::optional<TSha256Digest> Sha256OfRange(const TFileRange& range, std::span<char> buffer, const TCopyPacing& pacing);

// Hands every byte written to a hash.
class TSha256Sink final : public IByteSink {
public:
    explicit TSha256Sink(TSha256& hash) : hash_(hash) {}
    bool Write(const void* data, std::size_t size) override;

private:
    TSha256& hash_;
};

