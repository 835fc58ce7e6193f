// The vendor's public key, as a build of the program carries it.
#pragma once

#include <optional>

#include "engine/seal_signature.h"

// The vendor's key built into the running program (its resource UPDATE_SEAL_KEY, 64 bytes X||Y),
// or nothing for a build without a key. A resource of another size is a key nothing verifies with.
std::optional<TSealKey> BuiltInSealKey();
