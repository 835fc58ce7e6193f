#include "engine/seal_key_win.h"

#include <windows.h>

#include <algorithm>

std::optional<TSealKey> BuiltInSealKey() {
    const HRSRC resource = FindResourceW(nullptr, L"UPDATE_SEAL_KEY", RT_RCDATA);
    if (!resource) return std::nullopt;
    TSealKey key{};  // all zero: no point of the curve, so nothing verifies with a damaged key
    const HGLOBAL loaded = LoadResource(nullptr, resource);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (bytes && SizeofResource(nullptr, resource) == key.size())
        std::copy_n(static_cast<const std::uint8_t*>(bytes), key.size(), key.begin());
    return key;
}
