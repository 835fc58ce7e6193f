// Tells whether a registry key may have changed since a moment, far more cheaply than reading it
// again: a change notification armed on the key, or, while the key is missing, on the nearest key
// above it that exists (over its whole subtree, so that the key's creation shows too).
#pragma once

#include <windows.h>

#include <string>

#include "global/handles_win.h"

class TRegistryWatch {
public:
    // Arms the notification on `subkey` of `root` (a leading backslash means "from the root"), in
    // the 32-bit view, read-only. Anything that happens to the key or its values from now on is
    // reported, its deletion included. False when nothing could be armed.
    bool Arm(HKEY root, const std::string& subkey);
    bool Armed() const noexcept { return static_cast<bool>(key_); }
    // Signalled once anything has changed (valid while Armed()).
    HANDLE Event() const noexcept { return event_.Get(); }

private:
    RegKey key_;
    UniqueHandle event_;
};
