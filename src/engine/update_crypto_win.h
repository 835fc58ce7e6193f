// The judgement's cryptography through Windows' own CNG (bcrypt.dll of the system folder).
#pragma once

#include "engine/update_crypto.h"

class TCngUpdateCrypto final : public IUpdateCrypto {
public:
    std::unique_ptr<ISha256Hash> NewSha256() const override;
    bool SignatureVerifies(std::span<const std::uint8_t> message, std::span<const std::uint8_t> derSignature,
                           const TSealKey& key) const override;
};
