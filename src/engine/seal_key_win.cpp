/*
 * Looks the key resource up in the running module, and keeps a build without one apart from a
 * build whose resource cannot be loaded.
 */
#include "engine/seal_key_win.h"

#include <windows.h>

#include "engine/seal_key_image.h"
#include "global/wide_win.h"

std::optional<TSealKey> BuiltInSealKey() {
    const HRSRC resource = FindResourceW(nullptr, Widen(std::string(kSealKeyResourceName)).c_str(), RT_RCDATA);
    if (!resource) return std::nullopt;
    const HGLOBAL loaded = LoadResource(nullptr, resource);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    // The resource exists, so this build has a key, though an unusable one.
    if (!bytes) return SealKeyFromResource({});
    return SealKeyFromResource(std::span(static_cast<const std::uint8_t*>(bytes), SizeofResource(nullptr, resource)));
}
