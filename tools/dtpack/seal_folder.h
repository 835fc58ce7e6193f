// Sealing the archives of a release folder, and checking a seal as the installer will.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dtpack/update_folder.h"

namespace dtpack {

struct SealSummary {
    std::vector<FolderFile> Archives;  // the archives sealed, in the installer's order
    bool Signed = false;
    bool StaleSignatureRemoved = false;  // a SHA256SUMS.sig of an earlier seal, no longer true
};

// Checks each update archive in `dir` as `check` does, refusing a broken one, and writes
// SHA256SUMS (and with a private key SHA256SUMS.sig), each through a temporary file that replaces
// the old one only when complete. Throws PackError, leaving the folder as it was up to then.
SealSummary SealFolder(const std::filesystem::path& dir, const std::optional<std::filesystem::path>& privateKey);

struct SealVerdict {
    std::vector<std::string> Lines;  // one per archive, one per fault of the seal itself, and the
                                     // installer's message where it stops
    bool Sound = false;
};

// Judges the seal as the installer does, with its own judgement: with a public key (a keyed
// setup.exe) the signature must verify and every archive be listed; without one, a folder with no
// SHA256SUMS is unsealed, which such a setup.exe installs, and a SHA256SUMS that is there must list
// them. A listed archive must match its digest.
SealVerdict VerifyFolder(const std::filesystem::path& dir, const std::optional<std::filesystem::path>& publicKey);

// The same for the update a bundle carries, once its own bytes are judged (a bundle that is not as
// its descriptor says is refused with the reason, as the installer refuses it), with the key the
// bundled setup.exe carries, as the installer verifies. A `publicKey` given must be that key.
SealVerdict VerifyBundle(const std::filesystem::path& bundle, const std::optional<std::filesystem::path>& publicKey);

}  // namespace dtpack
